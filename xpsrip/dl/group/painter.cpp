// Every product is rounded down on its own, so the order of the passes is part of the result: constant alpha first,
// then the soft mask.
#include "xpsrip/dl/group/painter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "xpsrip/base/vectorize.h"
#include "xpsrip/dl/soft_mask.h"

namespace inkcount {
namespace {

// out = levels x factor, for the pixels `first` to `end` - 1.
INKCOUNT_VECTOR_CLONES void Scale(uint8_t* __restrict out, DLXLevels levels, uint8_t factor, int first, int end) {
  // Without a row, or with factor 0, one value fills the range; for factor 0 it is 0 whatever the
  // constant. An empty range writes nothing.
  if (!levels.row || factor == 0) {
    std::memset(out + first, DLXProduct(levels.constant, factor), end - first);
    return;
  }
  for (int i = first; i < end; ++i) out[i] = DLXProduct(levels.row[i], factor);
}

// Works in place, and `row` is restricted, so `factors` must not overlap it.
INKCOUNT_VECTOR_CLONES void MultiplyBy(uint8_t* __restrict row, const uint8_t* factors, int count) {
  for (int i = 0; i < count; ++i) row[i] = DLXProduct(row[i], factors[i]);
}

}  // namespace

DLStatus DLXPainter::DLXPainterSetSoftMask(DLContext& context, Ref<DLImage> mask, uint8_t outside,
                                           const PixelBox& window) {
  // Dropped before anything can fail. The new mask is stored only once its plane is ready, and
  // ApplyOpacity reads that plane only while softMask_ is set.
  softMask_ = nullptr;
  softMaskOutside_ = kDLXFull;
  if (!mask) return DLStatus::kOk;
  RETURN_IF_FAILED(DLSoftMaskRealize(context, mask, window));
  const DLPixmap& pixmap = mask->pixmap;
  softMaskPlane_ = pixmap.plane[0];
  if (pixmap.planeCount < 1 || softMaskPlane_.rowBytes < pixmap.width || softMaskPlane_.height < pixmap.height) {
    return DLStatus::kBadArgument;
  }
  RETURN_IF_FAILED(DLProducePlane(context, softMaskPlane_, softMaskBuffer_));
  softMask_ = std::move(mask);
  softMaskOutside_ = outside;
  return DLStatus::kOk;
}

// The result may be the levels passed in, a constant, the soft mask's own row or `row`, so callers
// must not write through it unless it is `row`.
DLXLevels DLXPainter::ApplyOpacity(const DLXSpan& span, DLXLevels levels, uint8_t* row) const {
  const uint8_t outside = DLXProduct(constAlpha_, softMaskOutside_);
  const PixelBox masked =
      softMask_ ? softMask_->pixmap.box().Intersect(PixelBox::FromSize(span.x, span.y, span.count, 1)) : PixelBox();
  if (masked.empty()) {
    if (outside == kDLXFull) return levels;
    if (!levels.row) return {nullptr, DLXProduct(levels.constant, outside)};
    Scale(row, levels, outside, 0, span.count);
    return {row};
  }

  const uint8_t* values = softMaskPlane_.row(span.y - softMask_->pixmap.y) + (masked.x0 - softMask_->pixmap.x);
  // Full levels under full constant alpha leave just the mask's values, which are then read where
  // they lie.
  if (masked.width() == span.count && levels.isFull() && constAlpha_ == kDLXFull) return {values};
  // The run falls into three parts: before, under and after the mask. For a run of 10 pixels from
  // x = 10 and a mask over 12 to 16, `first` is 2 and `end` is 7. Under it, constant alpha 128 and
  // a mask value of 100 turn level 255 into 128, then 50.
  const int first = masked.x0 - span.x;
  const int end = first + masked.width();
  Scale(row, levels, outside, 0, first);
  Scale(row, levels, constAlpha_, first, end);
  MultiplyBy(row + first, values, end - first);
  Scale(row, levels, outside, end, span.count);
  return {row};
}

DLXCoverage DLXPainter::SolidRow(const DLXSpan& span, const uint8_t* patternAlpha) const {
  DLXLevels alpha = ApplyOpacity(span, {}, alphaRow_);
  if (patternAlpha && alpha.isFull()) {
    alpha = {patternAlpha};
  } else if (patternAlpha) {
    // A constant or the mask's own row is first copied into alphaRow_; factor 255 changes no
    // level. `patternAlpha` may lie in shapeRow_, which is not written here.
    if (alpha.row != alphaRow_) Scale(alphaRow_, alpha, kDLXFull, 0, span.count);
    MultiplyBy(alphaRow_, patternAlpha, span.count);
    alpha = {alphaRow_};
  }
  return {alpha, alphaIsShape_ ? alpha : DLXLevels()};
}

DLXCoverage DLXPainter::ImageRow(const DLXSpan& span, const uint8_t* alpha, const uint8_t* shape) const {
  DLXCoverage coverage{ApplyOpacity(span, {alpha}, alphaRow_), {tracksShape_ ? shape : nullptr}};
  if (alphaIsShape_) coverage.shape = ApplyOpacity(span, coverage.shape, shapeRow_);
  // Without a shape plane no clamping is needed: shape is then full, or has had the same opacity
  // applied to it as alpha, starting from 255. With one, alpha 200 over shape 150 becomes 150.
  if (tracksShape_ && shape) {
    // Nothing keeps an image's planes in step, but the knockout arithmetic needs alpha within shape.
    for (int i = 0; i < span.count; ++i) alphaRow_[i] = std::min(coverage.alpha[i], coverage.shape[i]);
    coverage.alpha = {alphaRow_};
  }
  return coverage;
}

}  // namespace inkcount
