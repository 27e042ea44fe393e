// A rendered glyph, as a font socket makes it, the font cache keeps it and the painters read it. All measures are
// device pixels with y growing downwards, and none depends on where the glyph is painted.
#pragma once

#include <array>
#include <cstdint>

#include "xpsrip/base/box.h"
#include "xpsrip/base/checked.h"
#include "xpsrip/base/matrix.h"
#include "xpsrip/dl/mask.h"
#include "xpsrip/pdi/path/path.h"
#include "xpsrip/pm/ref.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

enum class FRSGlyphKind : uint8_t { kEmpty = 1, kBitmap = 2, kOutline = 4, kEvenOddOutline = 8 };

// Every contour of an outline begins with a move and is closed.
struct FRSOutlineSegment {
  PDIPathVerb verb;
  std::array<PDIPoint, 3> points;  // A move and a line use the first.
};

// A distance in a font's design units as the device sees it under `matrix`, which maps the em square.
inline PDIPoint FRSDesignToDevice(const PDIMatrix& matrix, PDIPoint design, float unitsPerEm) {
  const PDIPoint scaled = matrix.MapDistance(design);
  return {scaled.x / unitsPerEm, scaled.y / unitsPerEm};
}

struct FRSGlyph {
  explicit FRSGlyph(PMPool& pool) : outline(pool) {}

  bool isOutline() const { return kind == FRSGlyphKind::kOutline || kind == FRSGlyphKind::kEvenOddOutline; }
  PDIFillRule fillRule() const {
    return kind == FRSGlyphKind::kEvenOddOutline ? PDIFillRule::kEvenOdd : PDIFillRule::kNonZero;
  }
  // The glyph's box when its origin is at (x, y).
  PixelBox BoxAt(int32_t x, int32_t y) const {
    return PixelBox::FromSize(SaturateCast<int32_t>(int64_t{x} + xOffset), SaturateCast<int32_t>(int64_t{y} + yOffset),
                              width, rows);
  }

  FRSGlyphKind kind = FRSGlyphKind::kEmpty;
  // From the glyph's origin to the top left corner of its box.
  int32_t xOffset = 0;
  int32_t yOffset = 0;
  int32_t width = 0;
  int32_t rows = 0;
  PDIPoint advance;
  // The advance in the font's design units before the render matrix maps it, and how many of those make the em: what
  // places the glyph under another matrix that draws it alike.
  PDIPoint designAdvance;
  float unitsPerEm = 1;

  // Every use of the glyph shares the one bitmap with the display list, which may hold it longer than the cache does.
  Ref<DLMask> bitmap;
  // For a glyph too large for a bitmap; relative to the corner of the box.
  PoolVector<FRSOutlineSegment> outline;
};

}  // namespace inkcount
