/*
 * Plays a metafile into white memory bitmaps and reads them back as 32-bit pixels. A plain
 * conversion needs one bitmap; a tagged one needs three, filled by callbacks that play every
 * record, or skip the drawing, or skip the text and images. The three are then compared pixel by
 * pixel, and the outcome goes into the highest byte of each pixel of the raster. A bitmap must be
 * played before it is read, and a failure in either makes the conversion return false.
 */
#include "host/emf_converter.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "host/raster.h"
#include "xpsrip/base/bytes.h"
#include "xpsrip/base/checked.h"

namespace inkcount {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr int32_t kContinue = 1;
constexpr int32_t kStop = 0;

struct ScreenReleaser {
  void operator()(GdiContext* screen) const { ReleaseDC(nullptr, screen); }
};
using Screen = std::unique_ptr<GdiContext, ScreenReleaser>;

bool IsText(uint32_t type) {
  return type == EMR_EXTTEXTOUTA || type == EMR_EXTTEXTOUTW || type == EMR_POLYTEXTOUTA || type == EMR_POLYTEXTOUTW ||
         type == EMR_SMALLTEXTOUT;
}

// What the text rendering leaves out.
bool IsDrawing(uint32_t type) {
  // Each pair is the first and last type of a range, both included, so EMR_BITBLT to
  // EMR_STRETCHDIBITS also takes in EMR_STRETCHBLT and EMR_MASKBLT. Records that select fonts or
  // set the text colour lie outside, since the text rendering needs them.
  static constexpr std::pair<uint32_t, uint32_t> kRanges[] = {
      {EMR_POLYBEZIER, EMR_POLYPOLYGON},   {EMR_ANGLEARC, EMR_PIE},
      {EMR_EXTFLOODFILL, EMR_POLYDRAW},    {EMR_BEGINPATH, EMR_ENDPATH},
      {EMR_FILLPATH, EMR_ABORTPATH},       {EMR_FILLRGN, EMR_PAINTRGN},
      {EMR_BITBLT, EMR_STRETCHDIBITS},     {EMR_POLYBEZIER16, EMR_POLYDRAW16},
      {EMR_ALPHABLEND, EMR_ALPHABLEND},    {EMR_TRANSPARENTBLT, EMR_TRANSPARENTBLT},
      {EMR_GRADIENTFILL, EMR_GRADIENTFILL}};
  return std::any_of(std::begin(kRanges), std::end(kRanges),
                     [type](const auto& range) { return type >= range.first && type <= range.second; });
}

// A transfer without a source bitmap is a fill with the brush.
bool HasSourceBitmap(const EmfRecord* record) {
  size_t fieldsOffset = 0;  // Of the offsets and sizes of the bitmap's header and bits.
  switch (record->type) {
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS: fieldsOffset = 48; break;
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT: fieldsOffset = 84; break;
    case EMR_PLGBLT: fieldsOffset = 96; break;
    default: return false;
  }
  const auto fields =
      Slice({reinterpret_cast<const uint8_t*>(record), record->size}, fieldsOffset, 4 * sizeof(uint32_t));
  // One byte that is not zero is enough to make it an image. Without the fields, the record is
  // taken to have no bitmap.
  return fields && std::any_of(fields->begin(), fields->end(), [](uint8_t byte) { return byte != 0; });
}

// The colour's highest byte must be zero, since the tag is only combined with it: tag 2 and
// 0x102030 give 0x02102030.
constexpr uint32_t Tagged(uint32_t color, PixelTag tag) { return color | static_cast<uint32_t>(tag) << 24; }

}  // namespace

// Faulting a page in by small pages of memory takes longer than drawing and counting it.
PixelBuffer AllocatePixels(size_t count) {
  constexpr size_t kHugePage = size_t{2} << 20;
  const size_t size = SizeProduct(count, sizeof(uint32_t));
  // A raster of 1000 by 1000 takes 4,000,000 bytes and is aligned for huge pages; one of 500 by
  // 500 takes 1,000,000 and is not.
  const bool large = size >= kHugePage;
  void* block = nullptr;
  if (posix_memalign(&block, large ? kHugePage : alignof(std::max_align_t), size) != 0) return nullptr;
  // This is only advice, so its result is ignored: if it is refused, the block works with small
  // pages.
  if (large) madvise(block, size, MADV_HUGEPAGE);
  return PixelBuffer(static_cast<uint32_t*>(block));
}

// A memory context with a white bitmap of the raster's size in it.
class CEMF2BMPConverter::Rendering {
 public:
  Rendering(const Screen& screen, const EmfRaster& raster)
      : width_(raster.width),
        height_(raster.height),
        context_(CreateCompatibleDC(screen.get())),
        bitmap_(CreateCompatibleBitmap(screen.get(), width_, height_)),
        replaced_(SelectObject(context_, bitmap_)),
        ready_(replaced_ && FillWhite(context_)) {}
  Rendering(const Rendering&) = delete;
  ~Rendering() {
    // A bitmap cannot be deleted while a context has it selected, so the old one goes back first.
    SelectObject(context_, replaced_);
    DeleteObject(bitmap_);
    DeleteDC(context_);
  }

  bool Play(const GdiMetafile* emf, GdiRecordProc proc) const {
    const EmfRect rect = {0, 0, width_, height_};
    return ready_ && EnumEnhMetaFile(context_, emf, proc, nullptr, &rect);
  }

  bool Read(uint32_t* pixels) const {
    EmfBitmapHeader header = {sizeof header, width_, height_, 1, BitmapDesc::kBitsPerPixel};
    // Without a buffer, the first call deals only with the header; the second copies the pixels.
    // The positive height asks for the bottom row first, as EmfRaster promises.
    return GetDIBits(context_, bitmap_, 0, height_, nullptr, &header, GDI_DIB_RGB_COLORS) &&
           header.bitsPerPixel == BitmapDesc::kBitsPerPixel &&
           GetDIBits(context_, bitmap_, 0, height_, pixels, &header, GDI_DIB_RGB_COLORS);
  }

 private:
  // The constructor fills these in the order declared here, each from those before it, so they
  // must not be reordered.
  int32_t width_;
  int32_t height_;
  GdiContext* context_;
  GdiObject* bitmap_;
  GdiObject* replaced_;
  bool ready_;
};

bool CEMF2BMPConverter::Affords(int32_t width, int32_t height, bool tagged) {
  constexpr size_t kMostBytes = size_t{2} << 30;
  // Each rendering has its bitmap and a copy that is read back; a bitmap has a word more for each row.
  const int copies = tagged ? 6 : 2;
  // At 9999 by 10000, one copy takes 400,000,000 bytes. Two copies fit, but the six of a tagged
  // page come to 2,400,000,000 and do not.
  return SizeProduct(SizeSum(width, 1), height, BitmapDesc::kBytesPerPixel, copies) <= kMostBytes;
}

bool CEMF2BMPConverter::Convert(const EmfRaster& raster, const GdiMetafile* emf) {
  if (raster.width < 1 || raster.height < 1) return false;
  const Screen screen(GetDC(nullptr));
  const Rendering all(screen, raster);
  return all.Play(emf, PlayAllRecordsProc) && all.Read(raster.pixels);
}

bool CEMF2BMPConverter::ConvertTagged(const EmfRaster& raster, const GdiMetafile* emf) {
  if (raster.width < 1 || raster.height < 1) return false;
  const Screen screen(GetDC(nullptr));
  const Rendering all(screen, raster), text(screen, raster), graphics(screen, raster);
  return all.Play(emf, PlayAllRecordsProc) && text.Play(emf, PlayTextRecordsProc) &&
         graphics.Play(emf, PlayGraphicsRecordsProc) && ObjectTagMerge(raster, all, text, graphics);
}

bool CEMF2BMPConverter::ObjectTagMerge(const EmfRaster& raster, const Rendering& all, const Rendering& text,
                                       const Rendering& graphics) {
  // The page's colours are read first, so that they are already in the raster if there is no
  // memory for the comparison.
  if (!all.Read(raster.pixels)) return false;
  const size_t count = SizeProduct(raster.width, raster.height);
  const PixelBuffer scratch = AllocatePixels(2 * count);
  if (!scratch) return true;  // The page can still be counted, as one image.
  uint32_t* const textPixels = scratch.get();
  uint32_t* const graphicsPixels = textPixels + count;
  if (!text.Read(textPixels) || !graphics.Read(graphicsPixels)) return false;

  uint32_t* const pixels = raster.pixels;
  for (size_t i = 0; i < count; ++i) {
    // The fourth byte of a bitmap's pixel is no part of its colour, so it is masked off here and
    // in the comparisons below.
    const uint32_t color = pixels[i] & kWhite;
    PixelTag tag = PixelTag::kImage;
    if ((graphicsPixels[i] & kWhite) != kWhite) tag = PixelTag::kGraphics;
    // Text is tested last and so wins where both renderings left ink, as with a letter on a filled
    // box. Ink found in neither rendering stays an image.
    if ((textPixels[i] & kWhite) != kWhite) tag = PixelTag::kText;
    pixels[i] = Tagged(color, color == kWhite ? PixelTag::kNone : tag);
  }
  return true;
}

bool CEMF2BMPConverter::FillWhite(GdiContext* context) {
  GdiObject* white = CreateSolidBrush(kWhite);
  GdiObject* replaced = SelectObject(context, white);
  EmfRect box = {};
  // A new bitmap's contents are undefined, and whatever is not white would later be taken for ink.
  // The clip box of a fresh context covers the whole bitmap.
  const bool filled =
      replaced && GetClipBox(context, &box) &&
      PatBlt(context, box.left, box.top, std::abs(box.right - box.left), std::abs(box.bottom - box.top), GDI_PATCOPY);
  SelectObject(context, replaced);
  DeleteObject(white);
  return filled;
}

// Fonts are played antialiased whatever they ask for, so that small text keeps its weight on a reduced page.
int32_t CEMF2BMPConverter::PlayAllRecordsProc(GdiContext* context, GdiObject** handles, const EmfRecord* record,
                                              int32_t handleCount, void*) {
  constexpr size_t kFontRecordSize = 420, kQualityOffset = 38;
  constexpr uint8_t kAntialiased = 4;
  // Declared out here because the record may point into it until it has been played.
  std::unique_ptr<uint8_t[]> font;
  if (record->type == EMR_EXTCREATEFONTINDIRECTW) {
    // The copy leaves the metafile unchanged for the next rendering. It is zeroed and never
    // shorter than a full font record, so the quality byte lies inside it even when the record is
    // short.
    font.reset(new (std::nothrow) uint8_t[std::max<size_t>(kFontRecordSize, record->size)]());
    if (!font) return kStop;
    std::memcpy(font.get(), record, record->size);
    font[kQualityOffset] = kAntialiased;
    record = reinterpret_cast<const EmfRecord*>(font.get());
  }
  // The result is ignored, so a record that fails to play does not end the page. Only kStop does,
  // and it makes Play return false.
  PlayEnhMetaFileRecord(context, handles, record, handleCount);
  return kContinue;
}

int32_t CEMF2BMPConverter::PlayTextRecordsProc(GdiContext* context, GdiObject** handles, const EmfRecord* record,
                                               int32_t handleCount, void* data) {
  // Skipping must still return kContinue. The rest goes through the same callback as the full
  // page, so letters get the same antialiased edges in both renderings.
  return IsDrawing(record->type) ? kContinue : PlayAllRecordsProc(context, handles, record, handleCount, data);
}

int32_t CEMF2BMPConverter::PlayGraphicsRecordsProc(GdiContext* context, GdiObject** handles, const EmfRecord* record,
                                                   int32_t handleCount, void* data) {
  if (IsText(record->type) || HasSourceBitmap(record)) return kContinue;
  return PlayAllRecordsProc(context, handles, record, handleCount, data);
}

}  // namespace inkcount
