// A pattern cell as the group renderers read it: colours in one blend space, and alpha.
//
// The tile stays with its cell, so a pattern is rendered once, however many bands and groups paint with it.
#pragma once

#include <cstdint>

#include "xpsrip/dl/context.h"
#include "xpsrip/dl/group/conversion.h"
#include "xpsrip/dl/pattern_cell.h"

namespace inkcount {

class DLXTile final : public DLPatternTile {
 public:
  // The cell's tile for the conversion, made if the cell has none yet. It may read the cell's own planes, so whoever
  // holds the tile holds the cell too.
  static DLStatus Obtain(DLContext& context, DLPatternCell& cell, const DLXConversion& conversion, Ref<DLXTile>& tile);

  DLXTile(const DLPatternCell& cell, const DLXConversion& conversion);

  // Without colour the current colour shows through the alpha; without alpha the tile is opaque.
  bool hasColor() const { return color_.data != nullptr; }
  bool hasAlpha() const { return alpha_.data != nullptr; }

  // The `count` pixels from (dx, dy) on, measured from the pattern's origin.
  void ReadColor(int64_t dx, int64_t dy, int count, uint8_t* out) const;
  void ReadAlpha(int64_t dx, int64_t dy, int count, uint8_t* out) const;

 private:
  DLStatus RenderList(DLContext& context, DLPatternCell& cell);
  DLStatus TakePixels(DLContext& context, const DLPixmap& pixels, const DLXConversion& conversion);
  void Read(const DLPixmapPlane& plane, size_t pixelBytes, int64_t dx, int64_t dy, int count, uint8_t* out) const;

  const DLTileGeometry geometry_;
  const Ref<DLColorSpace> sourceSpace_;
  const Ref<DLColorSpace> blendSpace_;
  DLOwnedPixmap storage_;
  DLPixmapPlane color_;
  DLPixmapPlane alpha_;
};

}  // namespace inkcount
