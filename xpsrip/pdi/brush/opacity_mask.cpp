// The mask's brush is painted once, into an alpha-only group over the element's box.
#include "xpsrip/pdi/brush/opacity_mask.h"

#include <cmath>
#include <utility>

#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/image_mask.h"
#include "xpsrip/pdi/brush/brush_fill.h"
#include "xpsrip/pdi/brush/offscreen.h"

namespace inkcount {
namespace {

// The visible pixels that the element, stroke included, can reach.
PixelBox MaskBox(const PDIContext& context, PDIOpacityMaskMode mode) {
  PDIBox box;
  const PDIBoxWhenApart apart = mode == PDIOpacityMaskMode::kPath ? PDIBoxWhenApart::kPath : PDIBoxWhenApart::kClip;
  if (context.clip.empty() || Failed(PDIRpathclipbboxds(context, box, apart))) return {};
  const double margin = 0.5 * context.graphics.line.width * Length(PDIRcurrentmatrixd(context).MapDistance({1, 1}));
  const PixelBox visible = context.clip.Box().Truncated();
  return std::isfinite(margin) ? box.As<double>().Grown(margin).Truncated().Intersect(visible) : visible;
}

PDIError FoldSolidMask(PDIContext& context, PDISolidBrush& brush, RMInfo* colorContext) {
  float alpha = PDIRcurrentCA(context);
  {
    PDIOffscreen offscreen(context);
    RETURN_IF_FAILED(offscreen.Begin(DLNullCreate(context, context.device.pageFormat)));
    RETURN_IF_FAILED(PDIBrushCallbackStatus(brush.SetColor(context, colorContext)));
    alpha *= PDIRcurrentCA(context);
  }
  return PDIRsetCA(context, alpha);
}

PDIError PDIBrushRenderMask(PDIContext& context, PDIBrush& brush, RMInfo* colorContext, const PixelBox& box,
                            Ref<DLImage>& mask) {
  DLOwnedPixmap alpha;
  RETURN_IF_FAILED(PDIMapTargetStatus(DLAlphaPixmapCreate(box.width(), box.height(), context.pool, alpha)));
  alpha.SetBox(box);
  {
    PDIOffscreen offscreen(context);
    const ScopedValue paintingMask(context.maskPaintFlag, true);
    RETURN_IF_FAILED(offscreen.Begin(DLXRenderCreate(context, alpha, nullptr)));
    RETURN_IF_FAILED(PDIBrushFillBox(context, brush, box, colorContext));
  }
  mask = DLImageFromPixmap(std::move(alpha), box.x0, box.y0, context.pool);
  return PDIMemoryStatus(mask != nullptr);
}

}  // namespace

PDIError PDIOpacityMaskGuard::PDIBrushSetOpacityMask(PDIContext& context, PDIBrush& brush, RMInfo* colorContext,
                                                     PDIOpacityMaskMode mode) {
  if (!PDIRcurrentTransparency(context)) return PDIError::kTransparencyDisabled;
  RETURN_IF_FAILED(PDIBrushRestoreOpacityMask());
  RETURN_IF_FAILED(PDIBeginPage(context));
  if (brush.brushKind() == PDIBrushKind::kSolid) {
    return FoldSolidMask(context, static_cast<PDISolidBrush&>(brush), colorContext);
  }
  const PixelBox box = MaskBox(context, mode);
  if (box.empty()) return PDIError::kOk;
  Ref<DLImage> mask;
  RETURN_IF_FAILED(PDIBrushRenderMask(context, brush, colorContext, box, mask));
  return Install(context, std::move(mask), mode);
}

PDIError PDIOpacityMaskGuard::Install(PDIContext& context, Ref<DLImage> mask, PDIOpacityMaskMode mode) {
  clipPushed_ = mode != PDIOpacityMaskMode::kGlyphRun &&
                DLAlphaClassify(context, mask->pixmap.plane[0], DLAlphaTest::kQuick) == DLStatus::kOk;
  if (clipPushed_) {
    Ref<DLClip> clip;
    DLStatus status = DLClipFromImage(context, *mask, mask->pixmap.box(), clip);
    if (!Failed(status)) status = context.device.target->DLPushClip(std::move(clip));
    // The target's own clip hides all of the box, and so the element, already.
    if (status == DLStatus::kEmptyClip) return PDIError::kOk;
    RETURN_IF_FAILED(PDIMapTargetStatus(status));
  }
  context_ = &context;
  root_ = context.device.root;
  saved_ = context.softMask;
  return clipPushed_ ? PDIError::kOk : PDIRsetSoftMask(context, std::move(mask), 0);
}

PDIError PDIOpacityMaskGuard::PDIBrushRestoreOpacityMask() {
  PDIContext* const context = std::exchange(context_, nullptr);
  Ref<DLImage> saved = std::move(saved_);
  if (!context || std::exchange(root_, nullptr) != context->device.root) return PDIError::kOk;
  if (clipPushed_) return PDIMapTargetStatus(context->device.target->DLPopClip());
  return PDIRsetSoftMask(*context, std::move(saved), kDLOpaque);
}

}  // namespace inkcount
