// Two targets that measure what would be painted instead of painting it. They see fills only, not masks or images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "xpsrip/dl/renderer.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

class DLProbeTarget : public DLRenderer {
 public:
  DLStatus DLQuery(DLQueryRef) override { return DLStatus::kBadArgument; }
  DLStatus DLReserved(const DLAuxState&) override { return DLStatus::kNotImplemented; }

 protected:
  using DLRenderer::DLRenderer;

  DLStatus OnAuxStateChanged() override { return DLStatus::kNotImplemented; }
};

// Tells whether any fill covers one pixel. A hit is also noted in the context.
class DLInsideness final : public DLProbeTarget {
 public:
  DLInsideness(DLContext& context, ColorFormat format) : DLProbeTarget(context, DLRendererKind::kInsideness, format) {}

  void SetProbe(int32_t x, int32_t y) { probe_ = {x, y, x, y}; }
  void setAnyMarkHits(bool anyMarkHits) { anyMarkHits_ = anyMarkHits; }
  bool hit() const { return hit_; }

  DLStatus DLFillRect(const PixelBox& box) override;
  DLStatus DLFillTrapezoid(const DLTrapezoid& trapezoid) override;
  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) override { return DLFillRect({x0, y, x1, y}); }

 private:
  DLStatus NoteMark(bool coversProbe);

  PixelBox probe_{0, 0, 0, 0};
  bool anyMarkHits_ = false;
  bool hit_ = false;
};

struct DLHatchSegment {
  int32_t row = 0;
  int32_t x0 = 0;
  int32_t x1 = 0;
  float offset = 0;  // From the row to the hatch line that it carries.

  friend bool operator==(const DLHatchSegment&, const DLHatchSegment&) = default;
};

// Collects the stretches of evenly spaced horizontal lines that fills cover.
class DLHatch final : public DLProbeTarget {
 public:
  DLHatch(DLContext& context, ColorFormat format, int32_t width, int32_t height);

  // For whoever draws the lines; marks are not cut to it.
  const PixelBox& deviceBox() const { return deviceBox_; }
  // Starts collecting, at most `room` segments, from lines `spacing` rows apart.
  DLStatus Collect(float spacing, size_t room);
  // The target that is to draw the lines, and so receives the paint.
  void setLineTarget(Ref<DLRenderer> target) { lineTarget_ = std::move(target); }
  std::span<const DLHatchSegment> segments() const { return segments_.span(); }

  DLStatus DLFillRect(const PixelBox& box) override;
  DLStatus DLFillTrapezoid(const DLTrapezoid& trapezoid) override;
  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) override;
  DLStatus DLSetColor(const DLColor& color) override;
  DLStatus DLSetShading(const DLShading& shading) override;
  DLStatus DLSetPattern(Ref<DLPatternCell> cell) override;
  DLStatus DLSetPatternOrigin(int32_t x, int32_t y) override;
  DLStatus DLSetColorKeep(const DLColor& color) override;

 private:
  DLStatus OnROPChanged() override;
  DLStatus OnPaintModeChanged() override;
  void CollectRow(int32_t y, int32_t x0, int32_t x1);

  const PixelBox deviceBox_;
  Ref<DLRenderer> lineTarget_;
  float spacing_ = 0;
  size_t room_ = 0;
  PoolVector<DLHatchSegment> segments_;
};

// Null without memory.
Ref<DLInsideness> DLInsidenessCreate(DLContext& context, ColorFormat format);
Ref<DLHatch> DLHatchCreate(DLContext& context, ColorFormat format, int32_t width, int32_t height);

}  // namespace inkcount
