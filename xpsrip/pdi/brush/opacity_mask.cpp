// The mask's brush is recorded once, over the element's box. A small mask is turned into alpha at once; a large one is
// left to the bands, which render only the parts that they have marks under.
#include "xpsrip/pdi/brush/opacity_mask.h"

#include <cmath>
#include <utility>

#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/image_mask.h"
#include "xpsrip/dl/soft_mask.h"
#include "xpsrip/pdi/brush/brush_fill.h"
#include "xpsrip/pdi/brush/offscreen.h"

namespace inkcount {
namespace {

constexpr size_t kMaxEagerPixels = size_t{1} << 21;

// No less than the distance, in pixels, from a path to the corner of a square cap or the tip of a miter.
double StrokeReach(const PDILineStyle& line, const PDIMatrixD& m) {
  const bool blunt = line.join == PDILineJoin::kRound || line.join == PDILineJoin::kBevel;
  const double halfWidths = std::hypot(blunt ? 1 : line.miterLimit, 1.0);
  return 0.5 * line.width * halfWidths * std::max(std::hypot(m.a, m.c), std::hypot(m.b, m.d));
}

// The visible pixels that the element, stroke included, can reach.
PixelBox MaskBox(const PDIContext& context, PDIOpacityMaskMode mode) {
  PDIBox box;
  const PDIBoxWhenApart apart = mode == PDIOpacityMaskMode::kPath ? PDIBoxWhenApart::kPath : PDIBoxWhenApart::kClip;
  if (context.clip.empty() || Failed(PDIRpathclipbboxds(context, box, apart))) return {};
  const double margin = StrokeReach(context.graphics.line, PDIRcurrentmatrixd(context));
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

// A single tile leaves the rest of the box clear, as a mask is anyway beyond its rectangle. One pixel always remains,
// since without any mask the element would show whole.
PixelBox WithinReach(const PDIContext& context, const PDIBrush& brush, const PixelBox& box) {
  if (brush.brushKind() != PDIBrushKind::kImage && brush.brushKind() != PDIBrushKind::kVisual) return box;
  const PDITiling& tiling = static_cast<const PDITileBrush&>(brush).tiling();
  if (tiling.mode != PDITileMode::kNone) return box;
  const PDIBox tile = tiling.matrix.Then(PDIRcurrentmatrix(context)).MapBox(tiling.tile);
  const PixelBox reach = tile.Grown(1).Truncated().Intersect(box);
  return reach.empty() ? PixelBox::FromSize(box.x0, box.y0, 1, 1) : reach;
}

PDIError PDIBrushRenderMask(PDIContext& context, PDIBrush& brush, RMInfo* colorContext, const PixelBox& box,
                            Ref<DLImage>& mask) {
  Ref<DLRecorder> drawing = DLBuildCreate(context, ColorFormat::kGray8);
  {
    PDIOffscreen offscreen(context);
    RETURN_IF_FAILED(offscreen.Begin(drawing));
    // The drawing only ever becomes alpha; colours that it kept would be dead weight, for every tile of a brush.
    context.device.keepsAlphaOnly = true;
    const ScopedValue<bool> painting(context.PDIMaskPaintFlag, true);
    RETURN_IF_FAILED(PDIBrushFillBox(context, brush, box, colorContext));
  }
  mask = DLSoftMaskFromDrawing(context.pool, std::move(drawing), box);
  if (!mask) return PDIError::kOutOfMemory;
  // Drawings within drawings would be replayed once for every replay of each around them.
  const bool onPage = context.device.root == context.pageDL;
  if (onPage && SizeProduct(box.width(), box.height()) > kMaxEagerPixels) return PDIError::kOk;
  return PDIMapTargetStatus(DLSoftMaskRealize(context, mask, box));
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
  RETURN_IF_FAILED(PDIBrushRenderMask(context, brush, colorContext, WithinReach(context, brush, box), mask));
  return Install(context, std::move(mask), mode);
}

PDIError PDIOpacityMaskGuard::Install(PDIContext& context, Ref<DLImage> mask, PDIOpacityMaskMode mode) {
  clipPushed_ = mode != PDIOpacityMaskMode::kGlyphRun && !mask->drawing &&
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
  const uint8_t outside = saved ? 0 : kDLOpaque;
  return PDIRsetSoftMask(*context, std::move(saved), outside);
}

}  // namespace inkcount
