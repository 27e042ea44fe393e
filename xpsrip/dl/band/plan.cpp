// The rules by which raster operation, paint mode, colour and clip decide what a mark does.
#include "xpsrip/dl/band/plan.h"

namespace inkcount {
namespace {

// An ungated mask is opaque or inverted only when the mode is exactly kOpaqueSource; a mode that
// includes more than that falls back to kLimit.
DLMaskUse ImageMaskUse(const DLPaintState& state, bool gated) {
  if (!DLPaintModeIncludes(state.paintMode, DLPaintMode::kOpaqueSource)) return DLMaskUse::kLimit;
  if (gated) return DLMaskUse::kOpaque;
  if (state.paintMode != DLPaintMode::kOpaqueSource) return DLMaskUse::kLimit;
  return state.colorMarks ? DLMaskUse::kOpaque : DLMaskUse::kInverted;
}

}  // namespace

DLPaintPlan DLRenderSelectOps(const DLPaintState& state) {
  // In subtractive planes a set bit is ink, so the operation is replaced by its dual, which turns
  // an AND into an OR. A plane whose colour is all ones or all zeros then has its pattern operand
  // folded in as a constant.
  const Rop3 internalRop = state.additive ? state.rop : state.rop.Dual();
  const Rop3 rop = state.planeState == DLPlaneState::kMixed
                       ? internalRop
                       : internalRop.WithPattern(state.planeState == DLPlaneState::kOnes);

  DLPaintPlan plan;
  plan.sampleRop = rop;
  plan.maskRop = state.additive ? rop.WithSourceInverted() : rop;
  plan.fillRop = plan.maskRop.WithSource(true);

  const bool blank = !state.colorMarks && !state.stencil && internalRop != kRop3Ones;
  const bool dropsMasks = blank && state.paintMode == DLPaintMode::kTransparent;
  // A blank colour in kOpaqueSource drops fills but keeps masks, whose clear bits can still paint.
  const bool dropsFills = dropsMasks || (blank && state.paintMode == DLPaintMode::kOpaqueSource);
  plan.erases = rop != kRop3Destination;
  plan.paintsFills = plan.erases && !dropsFills;
  plan.paintsMasks = plan.erases && !dropsMasks;

  const bool opaque = DLPaintModeIncludes(state.paintMode, DLPaintMode::kOpaqueSource);
  plan.clipMasked = state.clipMask;
  plan.stencilled = state.stencil && !DLPaintModeIncludes(state.paintMode, DLPaintMode::kOpaquePattern);
  plan.masksAreBoxes = opaque && !plan.stencilled && !rop.usesSource();
  // Clear mask bits need painting only if they change the destination; under an OR they leave it
  // alone, and maskUse keeps its default.
  if (opaque && plan.maskRop.WithSource(false) != kRop3Destination) plan.maskUse = DLMaskUse::kOpaque;
  plan.imageMaskUse = ImageMaskUse(state, plan.clipMasked || plan.stencilled);
  return plan;
}

}  // namespace inkcount
