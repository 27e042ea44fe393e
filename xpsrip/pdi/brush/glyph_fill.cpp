// A brush that is not a plain colour is painted through a 1-bit clip of the glyphs' pixels.
#include "xpsrip/pdi/brush/glyph_fill.h"

#include <utility>

#include "xpsrip/dl/factories.h"
#include "xpsrip/pdi/brush/brush_fill.h"
#include "xpsrip/pdi/brush/offscreen.h"
#include "xpsrip/pdi/font/glyph_paint.h"

namespace inkcount {
namespace {

// Null when none of the glyph's pixels is visible.
PDIError PDIBrushGlyphMask(PDIContext& context, int32_t x, int32_t y, const FRSGlyph& glyph, Ref<DLClip>& mask) {
  // While this lives, the context's target is the shape collector. The query below must therefore
  // run before it goes, or it would ask the real target.
  PDIOffscreen offscreen(context);
  RETURN_IF_FAILED(offscreen.Begin(PDIBrushShapeCreate(context)));
  RETURN_IF_FAILED(PDIGlyphFill(context, x, y, glyph));
  DLShapeClipQuery query;
  RETURN_IF_FAILED(PDIMapTargetStatus(context.device.target->DLQuery(query)));
  mask = std::move(query.value);
  return PDIError::kOk;
}

PDIError FillThroughMask(PDIContext& context, PDIBrush& brush, Ref<DLClip> mask, RMInfo* colorContext) {
  // Read first, because the push takes the mask away. The mask must not be null; both callers
  // check that.
  const PixelBox box = mask->box();
  DLRenderer& target = *context.device.target;
  const DLStatus pushed = target.DLPushClip(std::move(mask));
  // Nothing is left to paint, and this path returns without a pop. Only a successful push is
  // matched by one.
  if (pushed == DLStatus::kEmptyClip) return PDIError::kOk;
  RETURN_IF_FAILED(PDIMapTargetStatus(pushed));
  // The status is held back so that the pop also runs after a failed fill, whose error then takes
  // precedence. The box only has to cover the mask, as the pushed clip cuts out the shape.
  const PDIError status = PDIBrushFillBox(context, brush, box, colorContext, PDIPatternUse::kNever);
  // A group that failed inside the fill may have taken the target with it.
  return FirstFailure(status, PDIMapTargetStatus(context.device.target->DLPopClip()));
}

}  // namespace

Ref<DLRenderer> PDIBrushShapeCreate(PDIContext& context) {
  return DLShapeCreate(context, ColorFormat::kK1, DLShapeMode::kBoxAndClip);
}

PDIError PDIGlyphFill(PDIContext& context, int32_t x, int32_t y, const FRSGlyph& glyph) {
  // An outline glyph whose origin does not fit 16 bits, such as x = 40000, is skipped and counts
  // as success. Bitmap glyphs are not held to this range.
  if (glyph.isOutline() && !(std::in_range<int16_t>(x) && std::in_range<int16_t>(y))) return PDIError::kOk;
  return FontPaintGlyph(context, x, y, glyph);
}

PDIError PDIGlyphRunFill::Fill(int32_t x, int32_t y, const FRSGlyph& glyph) const {
  if (glyph.kind == FRSGlyphKind::kBitmap && glyph.bitmap) {
    const PixelBox box = glyph.BoxAt(x, y);
    // An empty box, or one that crosses the window's edge, takes the general route below.
    if (!box.empty() && unclipped_.Contains(box)) return PDIfillmask(context_, glyph.bitmap, box.x0, box.y0);
  }
  return PDIGlyphFill(context_, x, y, glyph);
}

PDIError PDIBrushGlyphFill(PDIContext& context, PDIBrush& brush, int32_t x, int32_t y, const FRSGlyph& glyph,
                           RMInfo* colorContext) {
  RETURN_IF_FAILED(PDIBeginPage(context));
  if (brush.brushKind() == PDIBrushKind::kSolid) {
    // SetColor multiplies the constant alpha by the brush's own; without the guard a run of glyphs
    // would grow fainter with each one.
    const PDIAlphaGuard alpha(context);
    RETURN_IF_FAILED(PDIBrushCallbackStatus(static_cast<PDISolidBrush&>(brush).SetColor(context, colorContext)));
    return FontPaintGlyph(context, x, y, glyph);
  }
  if (glyph.isOutline()) {
    const PDIPathGuard path(context);
    // Setting flatness to its own value changes nothing yet; it makes sure the old value returns
    // if building the path alters it.
    const ScopedValue flatness(context.graphics.flatness, context.graphics.flatness);
    RETURN_IF_FAILED(FontGlyphToPath(context, x, y, glyph));
    return PDIBrushFill(context, brush, glyph.fillRule(), colorContext, PDIPatternUse::kNever);
  }
  Ref<DLClip> mask;
  RETURN_IF_FAILED(PDIBrushGlyphMask(context, x, y, glyph, mask));
  // A null mask means that no pixel is visible, which is success.
  return mask ? FillThroughMask(context, brush, std::move(mask), colorContext) : PDIError::kOk;
}

PDIError PDIBrushShapeFill(PDIContext& context, PDIBrush& brush, Ref<DLClip> shape, RMInfo* colorContext,
                           Ref<DLColorSpace> blendSpace, bool knockout) {
  if (!shape) return PDIError::kOk;
  RETURN_IF_FAILED(PDIBeginPage(context));
  // An opaque group round a single mark changes nothing.
  if (brush.brushKind() == PDIBrushKind::kSolid && PDIRcurrentCA(context) == 1) {
    return FillThroughMask(context, brush, std::move(shape), colorContext);
  }
  // Needed for the change to 1 below, which has to be undone on the failure paths as well.
  const PDIAlphaGuard alpha(context);
  PDIGroupGuard group;
  RETURN_IF_FAILED(group.PDIRbeginGroup(
      context, {.blendSpace = std::move(blendSpace), .knockout = knockout, .isolated = true, .box = shape->box()}));
  // Set only after the group has begun under the caller's alpha. If the fill used that alpha too,
  // 0.5 would count twice and give 0.25.
  RETURN_IF_FAILED(PDIRsetCA(context, 1));
  RETURN_IF_FAILED(FillThroughMask(context, brush, std::move(shape), colorContext));
  return group.PDIRendGroup();
}

}  // namespace inkcount
