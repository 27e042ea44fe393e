// The target into which one cell of a tiling pattern is drawn. A fill that leaves the cell on one side comes back in
// on the other; masks and images are recorded where they are.
#include <algorithm>
#include <optional>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/filter/filter.h"
#include "xpsrip/dl/recorder.h"

namespace inkcount {
namespace {

class DLPatternTarget final : public DLFilter {
 public:
  DLPatternTarget(ColorFormat format, const DLPatternCell& cell, bool colorsAllowed)
      : DLFilter(DLRendererKind::kPattern, format, cell.list),
        cell_{cell.width, cell.height, cell.phase},
        colorsAllowed_(colorsAllowed) {}

  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) override;

  DLStatus DLFillRect(const PixelBox& box) override {
    if (box.empty()) return DLStatus::kOk;
    if (InCell(box)) return DLFilter::DLFillRect(box);
    return DLFillTrapezoid({.y = box.y0, .xl = box.x0, .xr = box.x1, .rows = box.height()});
  }

  DLStatus DLFillTrapezoid(const DLTrapezoid& trapezoid) override {
    if (InCell(trapezoid.Bounds())) return DLFilter::DLFillTrapezoid(trapezoid);
    DLStatus status = DLStatus::kOk;
    trapezoid.ForEachSpan(PixelBox::Unbounded(), [&](int32_t y, int32_t x0, int32_t x1) {
      if (!Failed(status)) status = DLFillSpan(y, x0, x1);
    });
    return status;
  }

  DLStatus DLDrawImage(Ref<DLImage> image) override {
    for (const DLPixmapPlane& plane : image->pixmap.planes()) transparency_ |= DLIsCoveragePlane(plane.id);
    return DLFilter::DLDrawImage(std::move(image));
  }

  DLStatus DLSetColor(const DLColor& color) override {
    RETURN_IF_FAILED(CheckColorsAllowed());
    shading_.reset();
    return DLFilter::DLSetColor(color);
  }

  DLStatus DLSetShading(const DLShading& shading) override {
    RETURN_IF_FAILED(CheckColorsAllowed());
    shading_ = shading;
    return DLFilter::DLSetShading(shading);
  }

  DLStatus DLSetPattern(Ref<DLPatternCell> cell) override {
    shading_.reset();
    return DLFilter::DLSetPattern(std::move(cell));
  }

  DLStatus DLSetColorKeep(const DLColor&) override { return DLStatus::kRefusedForCell; }

  DLStatus DLSetScreens(DLScreenSet screens) override {
    RETURN_IF_FAILED(CheckColorsAllowed());
    shading_.reset();
    return DLFilter::DLSetScreens(std::move(screens));
  }

  DLStatus DLSetColorSpace(Ref<DLColorSpace> space) override {
    RETURN_IF_FAILED(CheckColorsAllowed());
    setColorSpace(space);
    return DLFilter::DLSetColorSpace(std::move(space));
  }

  DLStatus DLSetAlpha(uint8_t alpha) override {
    transparency_ |= alpha != kDLOpaque;
    return DLFilter::DLSetAlpha(alpha);
  }

  DLStatus DLSetSoftMask(DLSoftMaskList masks, uint8_t outside) override {
    transparency_ = true;
    return DLFilter::DLSetSoftMask(masks, outside);
  }

  DLStatus DLSetAlphaMode(DLAlphaMode mode) override {
    transparency_ = true;
    return DLFilter::DLSetAlphaMode(mode);
  }

  DLStatus DLSetBlendMode(DLBlendMode mode) override {
    transparency_ = true;
    return DLFilter::DLSetBlendMode(mode);
  }

  DLRenderer* DLBeginGroup(const DLGroupParams& params) override {
    transparency_ = context().transparency;
    return DLFilter::DLBeginGroup(params);
  }

  DLRenderer* DLEndGroup() override {
    transparency_ = true;
    return DLFilter::DLEndGroup();
  }

  DLStatus DLQuery(DLQueryRef query) override {
    const bool devicePixels = colorFormat() != ColorFormat::kNone && !transparency_;
    const DLStatus status = devicePixels ? DLQueryFormat(colorFormat(), query) : DLQueryFormatSink(query);
    return status == DLStatus::kNotImplemented ? DLStatus::kBadArgument : status;
  }

  uint64_t DLGetInfo(DLInfoKind) override { return 0; }

 private:
  DLStatus OnPaintModeChanged() override {
    RETURN_IF_FAILED(CheckColorsAllowed());
    return DLFilter::OnPaintModeChanged();
  }

  DLStatus OnAuxStateChanged() override { return DLStatus::kNotImplemented; }

  DLStatus CheckColorsAllowed() const { return colorsAllowed_ ? DLStatus::kOk : DLStatus::kRefusedForCell; }
  bool InCell(const PixelBox& box) const { return PixelBox::FromSize(0, 0, cell_.width, cell_.height).Contains(box); }

  // Moves the recorded shading along with a piece that was moved, so that it stays continuous across the wrap.
  DLStatus ShiftShading(int64_t dx, int64_t dy) {
    if (!shading_ || std::exchange(shadingShift_, {dx, dy}) == std::pair(dx, dy)) return DLStatus::kOk;
    DLShading shifted = *shading_;
    shifted.x = SaturateCast<int32_t>(shifted.x - dx);
    shifted.y = SaturateCast<int32_t>(shifted.y - dy);
    return target().DLSetShading(shifted);
  }

  const DLTileGeometry cell_;
  const bool colorsAllowed_;
  bool transparency_ = false;
  std::optional<DLShading> shading_;
  std::pair<int64_t, int64_t> shadingShift_;
};

DLStatus DLPatternTarget::DLFillSpan(int32_t y, int32_t x0, int32_t x1) {
  const int32_t row = FloorMod(y, cell_.height);
  const int64_t rowShift = int64_t{y / cell_.height} * cell_.phase;
  for (int64_t x = x0; x <= x1;) {
    const auto column = static_cast<int32_t>(FloorMod(x + rowShift, cell_.width));
    const auto length = static_cast<int32_t>(std::min<int64_t>(cell_.width - column, x1 - x + 1));
    RETURN_IF_FAILED(ShiftShading(x - column, int64_t{y} - row));
    RETURN_IF_FAILED(target().DLFillSpan(row, column, column + length - 1));
    x += length;
  }
  return ShiftShading(0, 0);
}

}  // namespace

Ref<DLRenderer> DLPatternCreate(DLContext& context, ColorFormat format, Ref<DLPatternCell> cell, bool colorsAllowed) {
  return cell && cell->list ? MakeRef<DLPatternTarget>(context.pool, format, *cell, colorsAllowed) : nullptr;
}

}  // namespace inkcount
