/*
 * Paints a canvas at once or keeps it for later, depending on where it stands. Directly in a fixed
 * page, or in a canvas that is itself painting, it opens a draw scope and draws each child on
 * arrival. Anywhere else it collects the children in a drawable from the pool, which takes the
 * attributes at the end and is handed on as an object. Painting canvases open from the outside in,
 * and one that cannot show passes that on to the canvases within it.
 */
#include "xpsrip/xps/page/canvas.h"

#include <optional>

#include "xpsrip/xps/page/draw_scope.h"
#include "xpsrip/xps/page/interpreter.h"
#include "xpsrip/xps/page/markup_object.h"

namespace inkcount {
namespace {

using enum XPSElementId;

// A canvas that is kept, to be drawn any number of times.
class XPSCanvasDrawable final : public XPSDrawable {
 public:
  explicit XPSCanvasDrawable(PMPool& pool) : XPSDrawable(pool), children_(pool) {}

  XPSErrorCode XPSCanvasTakeAttributes(XPSJob& job, const XPSCanvasAttributes& attributes) {
    RETURN_IF_FAILED(effects_.Assign(job, attributes));
    return NoteLink(job, effects_.opacityMask);
  }

  XPSErrorCode XPSCanvasAddChild(XPSJob& job, Ref<XPSDrawable> child) {
    // With null refused here, Paint can follow each child without a test.
    if (!child) return XPSErrorCode::kInvalidValue;
    RETURN_IF_FAILED(NoteLink(job, child->nesting()));
    return children_.Push(std::move(child)) ? XPSErrorCode::kOk : XPSReportOutOfMemory(job);
  }

 private:
  XPSErrorCode Paint(XPSJob& job) const override {
    // The scope lives for one call and the canvas stays unchanged, which is what lets it be drawn
    // again. Finish is reached only if the set-up and all children succeed; on the other ways out
    // only the scope's destructor runs.
    XPSDrawScope scope(job, effects_, RMObjectClass::kGraphics);
    RETURN_IF_FAILED(scope.XPSCanvasInitializeDrawing());
    if (!scope.visible()) return XPSErrorCode::kOk;
    for (const Ref<XPSDrawable>& child : children_) RETURN_IF_FAILED(child->Draw(job));
    return scope.Finish();
  }

  XPSDrawableEffects effects_;
  PoolVector<Ref<XPSDrawable>> children_;
};

// A canvas on the page puts off its set-up until the first child comes, because property elements may still change it.
class XPSCanvasElement final : public XPSElementOf<kCanvas> {
  XPSErrorCode Start(XPSParser& parser) override {
    XPSJob& job = parser.job();
    // The canvas's own resources have to be on the stack before its children are parsed, as these
    // may refer to them.
    resources_.XPSRMIncrementDictionaryStack(job.interpreter->dictionaries);
    XPSCanvasElement* outer = ParentAs<XPSCanvasElement>();
    if (outer && !outer->kept_) {
      // The outer scope must be open before this one, and only activation settles the outer
      // suppressed_ that is read next.
      RETURN_IF_FAILED(outer->XPSCanvasActivate(job));
      suppressed_ = outer->suppressed_;
    } else if (!ParentAttributes<kFixedPage>()) {
      kept_ = MakeRef<XPSCanvasDrawable>(job.pool, job.pool);
      if (!kept_) return XPSReportOutOfMemory(job);
    }
    return XPSErrorCode::kOk;
  }

  XPSErrorCode Child(XPSParser& parser, Ref<XPSResource> child) override {
    XPSJob& job = parser.job();
    if (kept_) return kept_->XPSCanvasAddChild(job, XPSResourceCast<XPSDrawable>(child));
    RETURN_IF_FAILED(XPSCanvasActivate(job));
    return suppressed_ ? XPSErrorCode::kOk : XPSDrawChild(job, child);
  }

  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    RETURN_IF_FAILED(status);
    XPSJob& job = parser.job();
    // Checked here as well as on activation, because a kept canvas or one without children is
    // never activated.
    RETURN_IF_FAILED(CheckTransparency(job));
    // There is no drawing to finish if no child came or if the outer canvas suppressed this one.
    if (!kept_) return drawing_ ? drawing_->Finish() : XPSErrorCode::kOk;
    RETURN_IF_FAILED(kept_->XPSCanvasTakeAttributes(job, attributes));
    return XPSSetCreatedObject(job, *this, std::move(kept_), attributes.key);
  }

  XPSErrorCode CheckTransparency(XPSJob& job) const {
    return XPSCheckTransparency(job, attributes.opacity, attributes.opacityMask != nullptr);
  }

  XPSErrorCode XPSCanvasActivate(XPSJob& job) {
    // Only the first child gets past this line. The attributes are taken over then, and later
    // changes to them do not reach effects_.
    if (drawing_ || suppressed_) return XPSErrorCode::kOk;
    RETURN_IF_FAILED(CheckTransparency(job));
    RETURN_IF_FAILED(effects_.Assign(job, attributes));
    drawing_.emplace(job, effects_, RMObjectClass::kGraphics);
    RETURN_IF_FAILED(XPSReportIfFailed(job, drawing_->XPSCanvasInitializeDrawing(), "XPSCanvasInitializeDrawing"));
    suppressed_ = !drawing_->visible();
    return XPSErrorCode::kOk;
  }

  XPSResourceScope resources_;
  Ref<XPSCanvasDrawable> kept_;  // For a canvas in a dictionary or a visual. The rest is for one on the page.
  XPSDrawableEffects effects_;
  // Declared after effects_ so that it is destroyed first, while the effects it was built from
  // still exist.
  std::optional<XPSDrawScope> drawing_;
  bool suppressed_ = false;  // Nothing can show, so the children are dropped.
};

}  // namespace

void XPSBindCanvas(XPSMarkupBindings& bindings) {
  bindings.Bind<XPSCanvasElement,
                XPSPropertyElement<kCanvas_RenderTransform, kCanvas, &XPSCanvasAttributes::renderTransform>,
                XPSPropertyElement<kCanvas_Clip, kCanvas, &XPSCanvasAttributes::clip>,
                XPSPropertyElement<kCanvas_OpacityMask, kCanvas, &XPSCanvasAttributes::opacityMask>>();
}

}  // namespace inkcount
