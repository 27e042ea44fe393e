/*
 * Makes a drawable of a finished Path element and paints it. At the end tag, Assign takes over the
 * attributes, including those that property elements filled, and the drawable is handed on as the
 * element's object. Paint enters a draw scope, sets any opacity mask, then fills and strokes. The
 * mask and the fill each build the current path afresh from the geometry, so neither depends on
 * what the other left there.
 */
#include "xpsrip/xps/page/path/path.h"

#include "xpsrip/base/scope_guard.h"
#include "xpsrip/pdi/brush/brush_fill.h"
#include "xpsrip/pdi/ops/path_ops.h"
#include "xpsrip/xps/page/draw_scope.h"
#include "xpsrip/xps/page/markup_object.h"
#include "xpsrip/xps/page/path/stroke.h"

namespace inkcount {
namespace {

using enum XPSElementId;

class XPSPathDrawable final : public XPSDrawable {
 public:
  explicit XPSPathDrawable(PMPool& pool) : XPSDrawable(pool), pen_(pool) {}

  XPSErrorCode Assign(XPSJob& job, const XPSPathAttributes& attributes) {
    RETURN_IF_FAILED(effects_.Assign(job, attributes));
    RETURN_IF_FAILED(XPSExpectResource(job, attributes.data, data_));
    RETURN_IF_FAILED(XPSExpectResource(job, attributes.fill, fill_));
    RETURN_IF_FAILED(XPSExpectResource(job, attributes.stroke, stroke_));
    RETURN_IF_FAILED(pen_.Assign(attributes));
    snap_ = attributes.snapsToDevicePixels.value_or(false);
    // A brush that has nothing for the engine is dropped as if it had never been given. The
    // painting code can then test the reference alone, and XPSPathFill can dereference
    // engineBrush() unchecked.
    if (fill_ && !fill_->engineBrush()) fill_.reset();
    if (stroke_ && !stroke_->engineBrush()) stroke_.reset();
    // Follows the resets, so a dropped brush is not noted. Each of the three may be null, which
    // NoteLink has to accept.
    for (const Ref<XPSBrush>* brush : {&fill_, &stroke_, &effects_.opacityMask})
      RETURN_IF_FAILED(NoteLink(job, *brush));
    return XPSErrorCode::kOk;
  }

 private:
  XPSErrorCode Paint(XPSJob& job) const override {
    if (!data_ || (!fill_ && !stroke_)) return XPSErrorCode::kOk;
    // Declared before the scope and so destroyed after it: the path is emptied last, on every way
    // out.
    const ScopeGuard emptyPath([&] { PDIRnewpath(*job.pdiState); });
    XPSDrawScope scope(job, effects_, RMObjectClass::kGraphics);
    RETURN_IF_FAILED(scope.Enter());
    if (!scope.visible()) return XPSErrorCode::kOk;
    // Must come before the painting that it is to affect. It leaves its own outline in the current
    // path, which the fill replaces.
    if (effects_.opacityMask) RETURN_IF_FAILED(SetOpacityMask(job, scope));
    RETURN_IF_FAILED(FillAndStroke(job, scope.colorContext()));
    return scope.Finish();
  }

  // Opacity and mask apply to fill and stroke together, so the fill does not show through the stroke.
  XPSErrorCode FillAndStroke(XPSJob& job, RMInfo& colorContext) const {
    // Stays unopened when there is only a fill or only a stroke, or when no group is needed. End
    // is called on it all the same.
    XPSGroupScope both;
    if (fill_ && stroke_ && !XPSGroupIsNeedless(job)) {
      RETURN_IF_FAILED(both.Begin(job, colorContext, XPSGroupKind::kNonIsolated));
    }
    if (fill_) RETURN_IF_FAILED(XPSPathFill(job, colorContext));
    if (stroke_ && pen_.style.width > 0)
      RETURN_IF_FAILED(XPSPathStroke(job, *data_, pen_, *stroke_, colorContext, snap_));
    return both.End();
  }

  // The mask is painted over the box of the current path, grown by what the pen can reach.
  XPSErrorCode SetOpacityMask(XPSJob& job, XPSDrawScope& scope) const {
    PDILineStyle& line = job.pdiState->graphics.line;
    // The engine takes the pen's reach from the graphics state, so the style must be in place
    // before the mask is set; it is put back on return. Without a stroke, a default style stands
    // in for the pen.
    const ScopedValue style(line, stroke_ ? pen_.style : PDILineStyle());
    // A stroke also follows the unfilled figures, so they must count towards the box. With a fill
    // alone they would only enlarge it.
    RETURN_IF_FAILED(XPSGeometryToPath(job, *data_, stroke_ ? XPSFigureChoice::kAll : XPSFigureChoice::kFilled, snap_));
    return scope.SetOpacityMask(PDIOpacityMaskMode::kPath);
  }

  XPSErrorCode XPSPathFill(XPSJob& job, RMInfo& colorContext) const {
    PDIContext& context = *job.pdiState;
    RETURN_IF_FAILED(XPSGeometryToPath(job, *data_, XPSFigureChoice::kFilled, snap_));
    // Happens when no figure is filled or the transform is singular; there is nothing to paint,
    // and that is no error.
    if (PDIRcurrentpath(context).empty()) return XPSErrorCode::kOk;
    const XPSErrorCode status =
        XPSMapBrushError(PDIBrushFill(context, *fill_->engineBrush(), data_->fillRule, &colorContext));
    return Failed(status) ? XPSReportError(job, status, "XPS error in XPSPathFill()") : status;
  }

  XPSDrawableEffects effects_;
  Ref<XPSGeometry> data_;
  Ref<XPSBrush> fill_;
  Ref<XPSBrush> stroke_;
  XPSPen pen_;
  bool snap_ = false;
};

class XPSPathElement final : public XPSElementOf<kPath> {
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    RETURN_IF_FAILED(status);
    XPSJob& job = parser.job();
    // Checked before anything is allocated, so a page that needs transparency fails without
    // creating an object.
    RETURN_IF_FAILED(XPSCheckTransparency(job, attributes.opacity, attributes.opacityMask != nullptr));
    Ref<XPSPathDrawable> path = MakeRef<XPSPathDrawable>(job.pool, job.pool);
    status = path ? path->Assign(job, attributes) : XPSErrorCode::kOutOfMemory;
    if (Failed(status)) return XPSReportError(job, status, "XPS error processing XPSPathEnd()");
    return XPSSetCreatedObject(job, *this, std::move(path), attributes.key);
  }
};

}  // namespace

void XPSBindPath(XPSMarkupBindings& bindings) {
  // Each property element stores its child in the same field that the attribute of that name uses,
  // so End need not know which form the markup took.
  bindings.Bind<XPSPathElement, XPSPropertyElement<kPath_RenderTransform, kPath, &XPSPathAttributes::renderTransform>,
                XPSPropertyElement<kPath_Clip, kPath, &XPSPathAttributes::clip>,
                XPSPropertyElement<kPath_OpacityMask, kPath, &XPSPathAttributes::opacityMask>,
                XPSPropertyElement<kPath_Fill, kPath, &XPSPathAttributes::fill>,
                XPSPropertyElement<kPath_Stroke, kPath, &XPSPathAttributes::stroke>,
                XPSPropertyElement<kPath_Data, kPath, &XPSPathAttributes::data>>();
}

}  // namespace inkcount
