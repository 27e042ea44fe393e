// The exported calls on contexts, objects and pixels.
#include "platform/gdi/context.h"

#include <new>

using namespace inkcount;
using namespace inkcount::gdi;

namespace {

void Deselect(GdiContext& context, GdiObject& object) {
  if (&object != &context.firstBitmap && &object != &context.firstBrush) object.selectedInto = nullptr;
}

}  // namespace

GdiContext* GetDC(void* window) { return window ? nullptr : new (std::nothrow) GdiContext; }

int32_t ReleaseDC(void*, GdiContext* context) { return DeleteDC(context); }

GdiContext* CreateCompatibleDC(GdiContext* model) { return model ? new (std::nothrow) GdiContext : nullptr; }

int32_t DeleteDC(GdiContext* context) {
  if (!context || context->player) return 0;
  // The selected objects outlive the context; with their mark left on, DeleteObject would go on
  // refusing them.
  Deselect(*context, *context->bitmap);
  Deselect(*context, *context->brush);
  delete context;
  return 1;
}

int32_t GetClipBox(GdiContext* context, EmfRect* box) {
  if (!context || !box) return 0;
  *box = {0, 0, context->surface().bounds().right, context->surface().bounds().bottom};
  return 1;
}

GdiObject* CreateCompatibleBitmap(GdiContext* model, int32_t width, int32_t height) {
  if (!model) return nullptr;
  Bitmap bitmap(width, height);
  return bitmap.bounds().empty() ? nullptr : new (std::nothrow) GdiObject{std::move(bitmap)};
}

GdiObject* CreateSolidBrush(uint32_t color) {
  return new (std::nothrow) GdiObject{Brush{BrushKind::kSolid, ColorRef{color}}};
}

GdiObject* SelectObject(GdiContext* context, GdiObject* object) {
  if (!context || !object || context->player || (object->selectedInto && object->selectedInto != context))
    return nullptr;
  const bool isBitmap = std::holds_alternative<Bitmap>(object->value);
  if (!isBitmap && !std::holds_alternative<Brush>(object->value)) return nullptr;
  GdiObject* previous = std::exchange(isBitmap ? context->bitmap : context->brush, object);
  // The old object is released before the new one is marked. Selecting the same object again makes
  // both one, and the other order would leave it in use but deletable.
  Deselect(*context, *previous);
  object->selectedInto = context;
  return previous;
}

int32_t DeleteObject(GdiObject* object) {
  if (!object || object->selectedInto) return 0;
  delete object;
  return 1;
}

int32_t PatBlt(GdiContext* context, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t operation) {
  // There is no source here, so operations that read one are refused.
  if (!context || UsesSource(RopOfCode(operation))) return 0;
  // Two corners, so that a negative size works: x = 10 with width = -4 spans 6 to 10. The sums are
  // taken in double because they could overflow int32_t.
  Box box = Box::Around(Point32{x, y});
  box.Include({double(x) + width, double(y) + height});
  Budget budget;
  const Region whole(budget, context->surface().bounds());
  const Paint paint = {RgbOf(std::get_if<Brush>(&context->brush->value)->color), RopOfCode(operation)};
  Canvas(context->surface(), whole, budget).Fill(Rect::Within(box), paint);
  // A result of 0 may still leave part of the rectangle painted.
  return !budget.exhausted();
}

int32_t GetDIBits(GdiContext* context, GdiObject* bitmap, uint32_t firstRow, uint32_t rowCount, void* bits,
                  EmfBitmapHeader* header, uint32_t usage) {
  constexpr uint16_t kBitsPerPixel = 32;
  const Bitmap* source = bitmap ? std::get_if<Bitmap>(&bitmap->value) : nullptr;
  if (!context || !source || !header || usage != GDI_DIB_RGB_COLORS) return 0;
  const int32_t width = source->bounds().width(), height = source->bounds().height();
  // A call without bits and with bitsPerPixel 0 asks for the format: the header is filled in, its
  // other fields zero, and so passes the checks below.
  if (!bits && header->bitsPerPixel == 0) *header = {sizeof *header, width, height, 1, kBitsPerPixel};
  // The header must describe this very bitmap, as nothing is scaled or converted; only the sign of
  // the height is free.
  if (header->width != width || (header->height != height && header->height != -height) ||
      header->bitsPerPixel != kBitsPerPixel || header->compression != 0 || int64_t{firstRow} >= height) {
    return 0;
  }
  header->imageSize = SizeProduct(width, height, sizeof(uint32_t));
  if (!bits) return height;

  // firstRow is below height by now, so the unsigned difference cannot wrap. With height 10,
  // firstRow 8 and rowCount 5, two rows are copied.
  const auto count = static_cast<int32_t>(std::min(rowCount, height - firstRow));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t row = firstRow + i;
    // A positive height asks for the bottom row first: of 10 rows, row 8 is taken from row 1 and
    // row 9 from row 0.
    source->CopyRow(header->height > 0 ? height - 1 - row : row, static_cast<uint32_t*>(bits) + SizeProduct(i, width));
  }
  return count;
}
