// A cell comes as a display list or as ready pixels. The list is preferred: it names its own colour spaces, while the
// pixels may be a band renderer's, in device colours.
#include "xpsrip/dl/group/tile.h"

#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/image_mask.h"
#include "xpsrip/dl/pixel_row.h"
#include "xpsrip/dl/replay.h"

namespace inkcount {

// Builds a tile once and then serves its pixels in runs. Obtain searches the tiles already linked
// to the cell and, on a miss, fills a new one by replaying the list or by taking the ready pixels.
// color_ and alpha_ are plain views: they point into storage_ or straight into the cell's pixmap.
// The read methods wrap pattern coordinates into the cell, so they depend on the geometry copied
// here.
DLXTile::DLXTile(const DLPatternCell& cell, const DLXConversion& conversion)
    : DLPatternTile(Family::kGroup),
      geometry_{cell.width, cell.height, cell.phase},
      sourceSpace_(conversion.source),
      blendSpace_(conversion.blendSpace) {}

DLStatus DLXTile::Obtain(DLContext& context, DLPatternCell& cell, const DLXConversion& conversion, Ref<DLXTile>& tile) {
  if (cell.empty() || cell.width < 1 || cell.height < 1) return DLStatus::kBadArgument;
  for (DLPatternTile* link = cell.tiles.get(); link; link = link->next.get()) {
    if (link->family != Family::kGroup) continue;
    auto* known = static_cast<DLXTile*>(link);
    // The source space counts only for ready pixels, since a list gives the same result whatever
    // conversion.source is.
    if (DLXSamePixels(known->blendSpace_.get(), conversion.blendSpace.get()) &&
        (cell.list || DLXSamePixels(known->sourceSpace_.get(), conversion.source.get()))) {
      tile = Ref<DLXTile>(known);
      return DLStatus::kOk;
    }
  }

  Ref<DLXTile> made = MakeRef<DLXTile>(context.pool, cell, conversion);
  if (!made) return DLStatus::kOutOfMemory;
  RETURN_IF_FAILED(cell.list ? made->RenderList(context, cell) : made->TakePixels(context, *cell.pixmap, conversion));
  // An alpha plane of nothing but 255 is dropped, so hasAlpha() turns false and readers can treat
  // the tile as opaque. Any other status, a failure included, keeps the plane.
  if (made->hasAlpha() && DLAlphaClassify(context, made->alpha_, DLAlphaTest::kFull) == DLStatus::kAllOnes) {
    made->alpha_ = {};
  }
  // Linked only once filled, so a failed attempt leaves no half-made tile for a later search to
  // find.
  cell.AddTile(made);
  tile = std::move(made);
  return DLStatus::kOk;
}

DLStatus DLXTile::RenderList(DLContext& context, DLPatternCell& cell) {
  if (blendSpace_) {
    const PixelBox box = PixelBox::FromSize(0, 0, cell.width, cell.height);
    RETURN_IF_FAILED(DLGroupPixmapCreate(blendSpace_->colorFormat, box, context.pool, storage_));
    color_ = storage_.plane[0];
  } else {
    RETURN_IF_FAILED(DLAlphaPixmapCreate(cell.width, cell.height, context.pool, storage_));
  }
  // Without a blend space alpha is the sole plane, and color_ stays null.
  alpha_ = storage_.planes().back();
  const Ref<DLRenderer> renderer = DLXRenderCreate(context, storage_, blendSpace_);
  if (!renderer) return DLStatus::kOutOfMemory;
  return DLReplay(*cell.list, *renderer);
}

DLStatus DLXTile::TakePixels(DLContext& context, const DLPixmap& pixels, const DLXConversion& conversion) {
  const auto coversCell = [&](const DLPixmapPlane& plane, int pixelBytes) {
    return plane.data && plane.height >= geometry_.height && plane.rowBytes / pixelBytes >= geometry_.width;
  };
  if (pixels.planeCount < 1) return DLStatus::kBadArgument;
  for (const DLPixmapPlane& plane : pixels.planes()) {
    if (plane.id == DLPlaneId::kAlpha) alpha_ = plane;
  }
  if (hasAlpha() && !coversCell(alpha_, 1)) return DLStatus::kBadArgument;

  const DLPixmapPlane& given = pixels.plane[0];
  // Succeeds with color_ unset, which makes hasColor() false.
  if (!blendSpace_ || given.id == DLPlaneId::kAlpha) return DLStatus::kOk;
  if (!coversCell(given, conversion.sourceSpace()->bytesPerPixel())) return DLStatus::kBadArgument;
  color_ = given;
  // Here color_ still points at the cell's own samples; nothing is copied.
  if (!conversion.needed()) return DLStatus::kOk;

  const PixelBox box = PixelBox::FromSize(0, 0, geometry_.width, geometry_.height);
  RETURN_IF_FAILED(DLGroupPixmapCreate(blendSpace_->colorFormat, box, context.pool, storage_));
  // Only colour moves to storage_; alpha_ goes on pointing into the cell's pixmap.
  color_ = storage_.plane[0];
  for (int32_t y = 0; y < geometry_.height; ++y) {
    RETURN_IF_FAILED(conversion.Convert(given.row(y), color_.row(y), geometry_.width));
  }
  return DLStatus::kOk;
}

// Needs hasColor(), as blendSpace_ may be null otherwise.
void DLXTile::ReadColor(int64_t dx, int64_t dy, int count, uint8_t* out) const {
  Read(color_, blendSpace_->bytesPerPixel(), dx, dy, count, out);
}

void DLXTile::ReadAlpha(int64_t dx, int64_t dy, int count, uint8_t* out) const { Read(alpha_, 1, dx, dy, count, out); }

void DLXTile::Read(const DLPixmapPlane& plane, size_t pixelBytes, int64_t dx, int64_t dy, int count,
                   uint8_t* out) const {
  const int64_t shift = dy / geometry_.height % geometry_.width * geometry_.phase;
  const uint8_t* row = plane.row(static_cast<int32_t>(FloorMod(dy, geometry_.height)));
  // With width 8, height 4 and phase 3, the point (5, 9) lies in repeat 2, so shift is 6 and first
  // is 11 mod 8 = 3. A negative sum still lands in 0 to width - 1: -3 gives 5.
  const auto first = static_cast<int32_t>(FloorMod(dx + shift, geometry_.width));
  DLRepeatPixels(out, row, geometry_.width, first, count, pixelBytes);
}

}  // namespace inkcount
