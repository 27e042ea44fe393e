// The span painter of a group: it turns constant alpha, soft mask, pattern alpha and an image's own alpha and shape
// into the coverage of one run.
//
// It works in passes over scratch rows, and a pass that would change nothing is left out, so that the usual run costs
// no row at all. One-bit masks (clips, glyphs, stencils) never get here: the renderer cuts runs where their bits do.
#pragma once

#include <cstdint>

#include "xpsrip/dl/drawing_state.h"
#include "xpsrip/dl/group/coverage.h"
#include "xpsrip/dl/image.h"
#include "xpsrip/dl/status.h"
#include "xpsrip/pm/buffer.h"

namespace inkcount {

// The pixels x to x + count - 1 of row y.
struct DLXSpan {
  int32_t y;
  int32_t x;
  int32_t count;
};

class DLXPainter {
 public:
  // Each of the two rows has room for the longest run; a coverage lasts until they are used again.
  DLXPainter(bool tracksShape, uint8_t* alphaRow, uint8_t* shapeRow)
      : tracksShape_(tracksShape), alphaRow_(alphaRow), shapeRow_(shapeRow) {}

  bool tracksShape() const { return tracksShape_; }
  // Whether a solid run has the constant alpha and full shape all along.
  bool isUniform() const { return !softMask_ && !alphaIsShape_; }
  uint8_t constAlpha() const { return constAlpha_; }

  void DLXPainterSetAlpha(uint8_t alpha) { constAlpha_ = alpha; }
  void DLXPainterSetMode(DLAlphaMode mode) { alphaIsShape_ = tracksShape_ && mode == DLAlphaMode::kShape; }
  // Null for none; no run leaves `window`. After a failure the painter has no soft mask either.
  DLStatus DLXPainterSetSoftMask(DLContext& context, Ref<DLImage> mask, uint8_t outside, const PixelBox& window);

  // The row into which the caller may put the alpha of a pattern for SolidRow.
  uint8_t* patternRow() const { return shapeRow_; }

  // A run that the mark covers whole. `patternAlpha` may be null.
  DLXCoverage SolidRow(const DLXSpan& span, const uint8_t* patternAlpha) const;
  // A run of an image with alpha. `shape` may be null.
  DLXCoverage ImageRow(const DLXSpan& span, const uint8_t* alpha, const uint8_t* shape) const;

 private:
  DLXLevels ApplyOpacity(const DLXSpan& span, DLXLevels levels, uint8_t* row) const;

  const bool tracksShape_;
  uint8_t* const alphaRow_;
  uint8_t* const shapeRow_;
  bool alphaIsShape_ = false;
  uint8_t constAlpha_ = kDLXFull;
  uint8_t softMaskOutside_ = kDLXFull;
  Ref<DLImage> softMask_;
  DLPixmapPlane softMaskPlane_;
  PoolBuffer<uint8_t> softMaskBuffer_;  // The plane's data, when they had to be produced.
};

}  // namespace inkcount
