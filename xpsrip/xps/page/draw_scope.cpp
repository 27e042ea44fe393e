/*
 * Sets up the graphics state in which an element paints, and takes it down again. An XPSDrawScope
 * saves matrix and alpha when constructed; Enter then applies transform, clip and opacity and
 * finds out whether anything can show. The opacity mask comes after that, and for a canvas a group
 * around its children. XPSGroupScope wraps one transparency group and is used both for those
 * children and to move an enclosing mask out of the way. Finish closes these in reverse order and
 * reports what fails.
 */
#include "xpsrip/xps/page/draw_scope.h"

#include "xpsrip/pdi/ops/path_ops.h"
#include "xpsrip/xps/page/color/color_manager.h"
#include "xpsrip/xps/page/interpreter.h"
#include "xpsrip/xps/page/markup_object.h"

namespace inkcount {
namespace {

XPSErrorCode SetAlpha(XPSJob& job, float alpha) {
  if (alpha == PDIRcurrentCA(*job.pdiState) || !Failed(PDIRsetCA(*job.pdiState, alpha))) return XPSErrorCode::kOk;
  return XPSReportError(job, XPSErrorCode::kPdiError, "XPS error processing setting alpha");
}

}  // namespace

bool XPSGroupIsNeedless(const XPSJob& job) {
  const PDIContext& context = *job.pdiState;
  // With transparency on, a group matters as soon as the alpha is below 1, a soft mask is set or
  // the marks lie directly in a knockout group.
  return !PDIRcurrentTransparency(context) ||
         (PDIRcurrentCA(context) == 1 && !context.softMask && !job.interpreter->inKnockoutGroup);
}

XPSErrorCode XPSMapBrushError(PDIError error) {
  // A brush that has nothing to paint counts as a success.
  if (!Failed(error) || error == PDIError::kNothingToPaint) return XPSErrorCode::kOk;
  return error == PDIError::kTransparencyDisabled ? XPSErrorCode::kNeedsTransparency : XPSErrorCode::kPdiError;
}

XPSErrorCode XPSGroupScope::Begin(XPSJob& job, RMInfo& colorContext, XPSGroupKind kind) {
  PDIContext& context = *job.pdiState;
  DLGroupParams params;
  params.isolated = kind == XPSGroupKind::kIsolated;
  params.knockout = kind == XPSGroupKind::kKnockout;
  PDIBox box;
  // Leaves before any guard is filled, so the matching End finds no open group.
  if (Failed(PDIRclipbboxds(context, box))) return XPSErrorCode::kOk;  // Nothing will be drawn.
  params.box = box.Truncated();
  RETURN_IF_FAILED(XPSGetDLColorSpaces(job, colorContext, RMRole::kBlend, params.blendSpace));

  job_ = &job;
  // Both guards are filled before the group begins, so alpha and knockout flag come back even if
  // beginning it fails. The flag describes the innermost group: an isolated group within a
  // knockout group sets it to false for its own content.
  alpha_.emplace(context);
  knockout_.emplace(job.interpreter->inKnockoutGroup, params.knockout);
  if (Failed(group_.PDIRbeginGroup(context, params))) {
    return XPSReportError(job, XPSErrorCode::kLimitExceeded, "XPSPath error from PDIRbeginGroup");
  }
  // The group has taken the alpha in force. Were it left set, content under 0.5 would be faded
  // twice, to 0.25.
  return SetAlpha(job, 1);
}

XPSErrorCode XPSGroupScope::End() {
  const PDIError error = group_.PDIRendGroup();
  alpha_.reset();
  knockout_.reset();
  return Failed(error) ? XPSReportError(*job_, XPSErrorCode::kPdiError, "Error from PDIRendGroup") : XPSErrorCode::kOk;
}

XPSDrawScope::XPSDrawScope(XPSJob& job, const XPSDrawableEffects& effects, RMObjectClass objectClass)
    : job_(job),
      context_(*job.pdiState),
      effects_(effects),
      colorContext_(XPSGetRMInfo(job, objectClass)),
      matrix_(context_),
      alpha_(context_) {}

XPSErrorCode XPSDrawScope::Place() {
  // Comes before the clip, whose path is thereby placed in the element's transformed coordinates.
  if (effects_.renderTransform) PDIRconcat(context_, effects_.renderTransform->matrix());
  if (effects_.clip) {
    if (Failed(clip_.PDIRclipsave(context_))) {
      return XPSReportError(job_, XPSErrorCode::kPdiError, "Error from PDIRclipsave");
    }
    const XPSErrorCode status = XPSPathFigureDraw(job_, *effects_.clip);
    if (Failed(status)) return XPSReportError(job_, status, "XPS error processing clip path");
  }
  PDIBox box;
  const bool maskHidesAll = effects_.opacityMask && !effects_.opacityMask->engineBrush();
  // An empty clip box, an unusable matrix or a mask without an engine brush each hide the element.
  // SetOpacityMask dereferences that brush, so it may only be called once visible() is true.
  visible_ = !Failed(PDIRclipbboxds(context_, box)) && !Failed(PDIRmatrixstatus(context_)) && !maskHidesAll;
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSDrawScope::Enter() {
  RETURN_IF_FAILED(Place());
  if (!visible_) return XPSErrorCode::kOk;
  // A target has one soft mask, so that of an enclosing element goes to a group and makes room for the element's own.
  if (effects_.opacityMask && context_.softMask) {
    RETURN_IF_FAILED(outerMaskGroup_.Begin(job_, colorContext_, XPSGroupKind::kNonIsolated));
  }
  // With an outer alpha of 0.5 and an opacity of 0.4 this sets 0.2. If the group above was opened,
  // it holds the 0.5 and the current alpha is 1, so 0.4 is set.
  return SetAlpha(job_, static_cast<float>(PDIRcurrentCA(context_) * effects_.opacity));
}

XPSErrorCode XPSDrawScope::XPSCanvasInitializeDrawing() {
  RETURN_IF_FAILED(Enter());
  if (!visible_) return XPSErrorCode::kOk;
  // The group takes opacity and mask together: applied to each child, they would let one show through the next.
  RETURN_IF_FAILED(SetOpacityMask(PDIOpacityMaskMode::kCanvas));
  // Within the brush of an opacity mask, a canvas's children take each other's place.
  const bool knockout = context_.PDIMaskPaintFlag && context_.device.root != context_.pageDL;
  // A knockout group is opened whatever the alpha, because it changes how the children cover each
  // other.
  if (!knockout && XPSGroupIsNeedless(job_)) return XPSErrorCode::kOk;
  return children_.Begin(job_, colorContext_, knockout ? XPSGroupKind::kKnockout : XPSGroupKind::kIsolated);
}

XPSErrorCode XPSDrawScope::SetOpacityMask(PDIOpacityMaskMode mode) {
  if (!effects_.opacityMask) return XPSErrorCode::kOk;
  maskMode_ = mode;
  // Clears any leftover path, so that the mask covers the clip's box. A Path keeps its own, whose
  // box bounds the mask.
  if (mode != PDIOpacityMaskMode::kPath) PDIRnewpath(context_);
  const PDIError error =
      mask_.PDIBrushSetOpacityMask(context_, *effects_.opacityMask->engineBrush(), &colorContext_, mode);
  const XPSErrorCode status = XPSMapBrushError(error);
  if (!Failed(status)) return status;
  if (status == XPSErrorCode::kNeedsTransparency) return XPSReportNeedsTransparency(job_);
  switch (mode) {
    case PDIOpacityMaskMode::kCanvas:
      return XPSReportError(job_, status, "XPSCanvasInitializeDrawing error setting brush opacity mask");
    case PDIOpacityMaskMode::kGlyphRun:
      return XPSReportError(job_, status, "Glyph PDIBrushSetOpacityMask error %d", ToNumber(error));
    case PDIOpacityMaskMode::kPath: break;
  }
  return XPSReportError(job_, status, "XPS error setting opacity mask%s",
                        error == PDIError::kOutOfMemory ? " - not enough memory" : "");
}

XPSErrorCode XPSDrawScope::Finish() {
  // The children's group was opened under the mask, and the mask within the outer group, so they
  // have to be closed in this order. Each End does nothing if its group was never opened.
  RETURN_IF_FAILED(children_.End());
  if (Failed(mask_.PDIBrushRestoreOpacityMask())) {
    // Indexed by the mask mode, so the names must keep the order of PDIOpacityMaskMode.
    constexpr const char* kCallerOfMode[] = {"XPSCanvasFinishDrawing", "XPSGlyphDraw", "XPSPathDraw"};
    return XPSReportError(job_, XPSErrorCode::kDlError, "%s unable to clear opacity bit mask",
                          kCallerOfMode[ToNumber(maskMode_)]);
  }
  return outerMaskGroup_.End();
}

}  // namespace inkcount
