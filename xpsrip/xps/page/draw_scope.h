// What a drawable changes in the graphics state while it paints. Each change is held by a guard, so exactly what was
// done is undone, in reverse, however the drawing ends.
#pragma once

#include <optional>

#include "xpsrip/base/scope_guard.h"
#include "xpsrip/ccm/color_context.h"
#include "xpsrip/pdi/brush/opacity_mask.h"
#include "xpsrip/pdi/ops/clip_ops.h"
#include "xpsrip/pdi/ops/matrix_ops.h"
#include "xpsrip/pdi/state/transparency.h"
#include "xpsrip/xps/page/drawable.h"

namespace inkcount {

// Whether marks made one after the other now give the same pixels and tags as a group of them would. Nearly all content
// is like that, and a group for every canvas, outlined shape and line of text would cost more than their marks.
bool XPSGroupIsNeedless(const XPSJob& job);

// kNeedsTransparency for a brush that met content which needs it, else kPdiError. Reports nothing.
XPSErrorCode XPSMapBrushError(PDIError error);

enum class XPSGroupKind { kNonIsolated, kKnockout, kIsolated };

// A transparency group over the clip's box. It takes the constant alpha and the soft mask that are in force for itself;
// its content is drawn at alpha 1 and without a mask.
class XPSGroupScope {
 public:
  XPSErrorCode Begin(XPSJob& job, RMInfo& colorContext, XPSGroupKind kind);
  // Does nothing when no group is open.
  XPSErrorCode End();

 private:
  XPSJob* job_ = nullptr;
  std::optional<ScopedValue<bool>> knockout_;
  std::optional<PDIAlphaGuard> alpha_;
  PDIGroupGuard group_;
};

class XPSDrawScope {
 public:
  XPSDrawScope(XPSJob& job, const XPSDrawableEffects& effects, RMObjectClass objectClass);

  // False once it is clear that nothing of the element can show.
  bool visible() const { return visible_; }
  RMInfo& colorContext() const { return colorContext_; }

  // Transform, clip and opacity.
  XPSErrorCode Enter();
  // For a Canvas: the same, the opacity mask, and a group for its children where they need one.
  XPSErrorCode XPSCanvasInitializeDrawing();

  // Sets the element's opacity mask, if it has one: for a Path over the box of the current path, else over the clip's.
  XPSErrorCode SetOpacityMask(PDIOpacityMaskMode mode);

  // Undoes what can fail to be undone, for the caller that has no failure of its own to tell.
  XPSErrorCode Finish();

 private:
  XPSErrorCode Place();

  XPSJob& job_;
  PDIContext& context_;
  const XPSDrawableEffects& effects_;
  RMInfo& colorContext_;
  bool visible_ = false;
  PDIOpacityMaskMode maskMode_ = PDIOpacityMaskMode::kCanvas;

  PDIMatrixGuard matrix_;
  PDIClipGuard clip_;
  PDIAlphaGuard alpha_;
  XPSGroupScope outerMaskGroup_;
  PDIOpacityMaskGuard mask_;
  XPSGroupScope children_;
};

}  // namespace inkcount
