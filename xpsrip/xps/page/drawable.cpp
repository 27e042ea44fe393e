/*
 * Guards the drawing of visuals against running too long or too deep, and resolves the attributes
 * that drawables share. Draw charges the work and counts nested draws before it calls the type's
 * own Paint; NoteLink limits the depth while the tree is being built.
 */
#include "xpsrip/xps/page/drawable.h"

#include <algorithm>

#include "xpsrip/base/scope_guard.h"
#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/page/interpreter.h"
#include "xpsrip/xps/page/markup_object.h"

namespace inkcount {
namespace {

// The XPS standard asks a consumer for 16 levels of canvases and 16 of visual brushes.
constexpr int kMaxNesting = 96;

// Visuals that each use the one before twice make a few lines of markup draw for ever.
constexpr uint32_t kMaxNestedDrawsPerPage = 1'000'000;

}  // namespace

XPSErrorCode XPSDrawable::Draw(XPSJob& job) const {
  if (!job.pool.work().Spend(cost::kDrawable)) return XPSErrorCode::kLimitExceeded;
  XPSInterpreter& interpreter = *job.interpreter;
  if (interpreter.drawDepth > 0) {
    // Only draws started within another draw count. If 20 drawables in a chain each draw the next
    // one twice, that is 2 + 4 + ... + 2^19 = 1,048,574 nested draws, which is over the limit.
    if (interpreter.nestedDraws >= kMaxNestedDrawsPerPage) {
      return XPSReportError(job, XPSErrorCode::kLimitExceeded, "The visuals of the page are drawn too many times.");
    }
    ++interpreter.nestedDraws;
  }
  const ScopedValue depth(interpreter.drawDepth, interpreter.drawDepth + 1);
  return Paint(job);
}

XPSErrorCode XPSDrawable::NoteLink(XPSJob& job, int nesting) {
  if (nesting >= kMaxNesting)
    return XPSReportError(job, XPSErrorCode::kLimitExceeded, "Visuals are nested too deeply.");
  // The maximum makes the order of links irrelevant. A leaf has 1; a link to a chain of 95 gives
  // 96, and one to a chain of 96 is refused.
  nesting_ = std::max(nesting_, nesting + 1);
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSDrawChild(XPSJob& job, const Ref<XPSResource>& child) {
  const Ref<XPSDrawable> drawable = XPSResourceCast<XPSDrawable>(child);
  return drawable ? XPSReportIfFailed(job, drawable->Draw(job), "Draw callback") : XPSErrorCode::kInvalidValue;
}

XPSErrorCode XPSDrawableEffects::Assign(XPSJob& job, const XPSDrawableAttributes& attributes) {
  opacity = attributes.opacity.value_or(1);
  RETURN_IF_FAILED(XPSExpectResource(job, attributes.renderTransform, renderTransform));
  RETURN_IF_FAILED(XPSExpectResource(job, attributes.clip, clip));
  return XPSExpectResource(job, attributes.opacityMask, opacityMask);
}

}  // namespace inkcount
