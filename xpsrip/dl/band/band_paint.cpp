// The band renderer's paint: colours, shadings, patterns and the screens that they pass through.
#include <algorithm>
#include <utility>

#include "xpsrip/ccm/device.h"
#include "xpsrip/dl/band/band_base.h"

namespace inkcount {
namespace {

// A pattern tile is worth making while it stays below this share of the band's area.
constexpr int kTileAreaPercent = 30;

// Only a plane with a solid word can be all zeros or all ones. A paint without one counts as
// mixed.
DLPlaneState StateOf(const DLPlaneColor& color) {
  const uint32_t* word = color.solidWord();
  if (word && *word == 0) return DLPlaneState::kZeros;
  return word && *word == ~0u ? DLPlaneState::kOnes : DLPlaneState::kMixed;
}

// True when the plane has all of the cell's pixels in the size in which they will be read.
bool CoversCell(const DLPixmapPlane& plane, const DLPatternCell& cell) {
  // A mask 10 pixels wide needs rows of at least 2 bytes, an RGB plane of that width 40. The
  // product is taken in 64 bits so that a wide cell cannot overflow it. A plane without data
  // passes.
  const int bits = plane.id == DLPlaneId::kMask ? 1 : plane.id == DLPlaneId::kRgb ? 32 : 8;
  return !plane.data || (plane.height >= cell.height && int64_t{plane.rowBytes} * 8 >= int64_t{cell.width} * bits);
}

}  // namespace

DLStatus DLRenderBandBase::DLSetColor(const DLColor& color) {
  colorKind_ = ColorKind::kColor;
  shading_.color = color;
  return ApplyColor();
}

// The stencil of the last pattern stays, so the new colour is painted through it.
DLStatus DLRenderBandBase::DLSetColorKeep(const DLColor& color) {
  colorKind_ = ColorKind::kKeptColor;
  shading_.color = color;
  return ApplyColor();
}

DLStatus DLRenderBandBase::DLSetShading(const DLShading& shading) {
  colorKind_ = ColorKind::kShading;
  shading_ = shading;
  return ApplyColor();
}

DLStatus DLRenderBandBase::ApplyColor() {
  if (colorKind_ != ColorKind::kKeptColor) stencil_.reset();
  const bool shaded = colorKind_ == ColorKind::kShading;
  const DLColor& color = shading_.color;
  // False only for a plain colour whose components all equal the paper value; a shading counts as
  // marking whatever its colour.
  colorMarks_ = shaded || std::any_of(color.begin(), color.begin() + ComponentCount(colorFormat()),
                                      [this](uint8_t value) { return value != DLPaperValue(colorFormat()); });
  DLStatus status = DLStatus::kOk;
  for (DLRenderPlane& plane : planes_) {
    const int colorant = plane.colorant.value_or(0);
    // The loop goes on after a failure, so that every plane is given the new paint and the plan is
    // chosen anew in any case.
    status = FirstFailure(status,
                          shaded ? plane.color.SetShading(shading_, colorant) : plane.color.SetColor(color, colorant));
  }
  PaintChanged();
  return status;
}

void DLRenderBandBase::PaintChanged() {
  // The state that all planes share. Zeros, zeros, ones gives mixed at the third plane, and no
  // later plane can undo that.
  planeState_ = planes_.empty() ? DLPlaneState::kMixed : StateOf(planes_[0].color);
  for (const DLRenderPlane& plane : planes_) {
    if (StateOf(plane.color) != planeState_) planeState_ = DLPlaneState::kMixed;
  }
  SelectOps();
}

DLStatus DLRenderBandBase::DLSetPatternOrigin(int32_t x, int32_t y) {
  patternOriginX_ = x;
  patternOriginY_ = y;
  return DLStatus::kOk;
}

DLStatus DLRenderBandBase::DLSetPattern(Ref<DLPatternCell> cell) {
  if (!cell) return DLStatus::kOk;
  RETURN_IF_FAILED(DLRenderBuildPatternCell(context(), colorFormat(), *cell));
  const DLPixmap& pixels = *cell->pixmap;
  const auto cellPlanes = pixels.planes();
  // Has to come before the first plane is changed, since a refusal must leave the old paint whole.
  if (!std::all_of(cellPlanes.begin(), cellPlanes.end(), [&](const auto& plane) { return CoversCell(plane, *cell); })) {
    return DLStatus::kRefusedForCell;
  }

  const auto place = [&](const DLPixmapPlane& plane) {
    return DLPlacedCell{cell, plane, patternOriginX_, patternOriginY_};
  };
  // A band of 1000 by 200 pixels gives a limit of 60000.
  const int64_t tileAreaLimit = int64_t{band_.width()} * band_.height() * kTileAreaPercent / 100;
  for (DLRenderPlane& each : planes_) {
    if (const DLPixmapPlane* serving = format_.ServingPlane(pixels, each.plane.id)) {
      each.color.SetPattern(pool(), place(*serving), tileAreaLimit);
    } else {
      each.color.SetWord(format_.missingPlaneWord);
    }
  }
  const DLPixmapPlane* mask = pixels.FindPlane(DLPlaneId::kMask);
  // A cell without mask data also drops the stencil of an earlier pattern.
  stencil_ = mask && mask->data ? std::optional(place(*mask)) : std::nullopt;
  // A cell without a list leaves the answer of the paint before it.
  if (cell->list) colorMarks_ = true;
  PaintChanged();
  return DLStatus::kOk;
}

DLStatus DLRenderBandBase::DLSetScreens(DLScreenSet screens) {
  if (format_.bits() >= 8) return DLStatus::kOk;
  DLStatus status = DLStatus::kOk;
  for (DLRenderPlane& plane : planes_) {
    const bool screened = screens.count > 0 && plane.colorant;
    // The remainder lets a short set serve all planes: with one screen, colorant 3 takes screen 0.
    // Testing the count first avoids a division by zero.
    status = FirstFailure(status, plane.color.halftoner().SetScreen(
                                      screened ? screens.screen[*plane.colorant % screens.count] : nullptr));
  }
  // Sets the last colour or shading again through the new screens, which also replaces a pattern
  // set since then.
  return FirstFailure(status, ApplyColor());
}

DLStatus DLRenderBandBase::DLSetColorTransform(Ref<RMData> transform) {
  if (!transform || BitsPerComponent(transform->colorFormat()) >= 8) return DLStatus::kOk;
  DLScreenSet screens;
  RETURN_IF_FAILED(DLScreensOfTransform(*transform, screens));
  return DLSetScreens(std::move(screens));
}

}  // namespace inkcount
