#include "xpsrip/dl/filter/probe_targets.h"

#include <algorithm>
#include <cmath>

namespace inkcount {

DLStatus DLInsideness::DLFillRect(const PixelBox& box) { return NoteMark(box.Contains(probe_)); }

DLStatus DLInsideness::DLFillTrapezoid(const DLTrapezoid& trapezoid) {
  bool covered = false;
  trapezoid.ForEachSpan(probe_, [&](int32_t, int32_t, int32_t) { covered = true; });
  return NoteMark(covered);
}

DLStatus DLInsideness::NoteMark(bool coversProbe) {
  hit_ = hit_ || coversProbe || anyMarkHits_;
  if (hit_) context().insidenessHit = true;
  return DLStatus::kOk;
}

DLHatch::DLHatch(DLContext& context, ColorFormat format, int32_t width, int32_t height)
    : DLProbeTarget(context, DLRendererKind::kHatch, format),
      deviceBox_(PixelBox::FromSize(0, 0, width, height)),
      segments_(context.pool) {}

DLStatus DLHatch::Collect(float spacing, size_t room) {
  if (!(spacing > 0)) return DLStatus::kBadArgument;
  if (!segments_.ReserveMore(room)) return DLStatus::kOutOfMemory;
  spacing_ = spacing;
  room_ = room;
  return DLStatus::kOk;
}

void DLHatch::CollectRow(int32_t y, int32_t x0, int32_t x1) {
  if (room_ == 0 || x0 > x1) return;
  const float linesAbove = std::floor(static_cast<float>((y - 0.5) / spacing_));
  if (linesAbove == std::floor(static_cast<float>((y + 0.5) / spacing_))) return;
  const float offset = (linesAbove + 1) * spacing_ - static_cast<float>(y);
  for (DLHatchSegment& segment : segments_) {
    if (segment.row == y && segment.x1 >= int64_t{x0} - 1 && segment.x0 <= int64_t{x1} + 1) {
      segment = {y, std::min(segment.x0, x0), std::max(segment.x1, x1), offset};
      return;
    }
  }
  segments_.pushReserved({y, x0, x1, offset});
  --room_;
}

DLStatus DLHatch::DLFillSpan(int32_t y, int32_t x0, int32_t x1) {
  CollectRow(y, x0, x1);
  return DLStatus::kOk;
}

DLStatus DLHatch::DLFillRect(const PixelBox& box) {
  return DLFillTrapezoid({.y = box.y0, .xl = box.x0, .xr = box.x1, .rows = box.height()});
}

DLStatus DLHatch::DLFillTrapezoid(const DLTrapezoid& trapezoid) {
  if (room_ == 0) return DLStatus::kOk;
  trapezoid.ForEachSpan(PixelBox::Unbounded(), [this](int32_t y, int32_t x0, int32_t x1) { CollectRow(y, x0, x1); });
  return DLStatus::kOk;
}

DLStatus DLHatch::DLSetColor(const DLColor& color) {
  return lineTarget_ ? lineTarget_->DLSetColor(color) : DLStatus::kOk;
}

DLStatus DLHatch::DLSetShading(const DLShading& shading) {
  return lineTarget_ ? lineTarget_->DLSetShading(shading) : DLStatus::kOk;
}

DLStatus DLHatch::DLSetPattern(Ref<DLPatternCell> cell) {
  return lineTarget_ ? lineTarget_->DLSetPattern(std::move(cell)) : DLStatus::kOk;
}

DLStatus DLHatch::DLSetPatternOrigin(int32_t x, int32_t y) {
  return lineTarget_ ? lineTarget_->DLSetPatternOrigin(x, y) : DLStatus::kOk;
}

DLStatus DLHatch::DLSetColorKeep(const DLColor& color) {
  return lineTarget_ ? lineTarget_->DLSetColorKeep(color) : DLStatus::kOk;
}

DLStatus DLHatch::OnROPChanged() { return lineTarget_ ? lineTarget_->DLSetROP(rop()) : DLStatus::kOk; }
DLStatus DLHatch::OnPaintModeChanged() {
  return lineTarget_ ? lineTarget_->DLSetPaintMode(paintMode()) : DLStatus::kOk;
}

Ref<DLInsideness> DLInsidenessCreate(DLContext& context, ColorFormat format) {
  return MakeRef<DLInsideness>(context.pool, context, format);
}

Ref<DLHatch> DLHatchCreate(DLContext& context, ColorFormat format, int32_t width, int32_t height) {
  return MakeRef<DLHatch>(context.pool, context, format, width, height);
}

}  // namespace inkcount
