// A solid brush fills the path. For every other kind the path becomes the clip, and the brush paints all that it lets
// through.
#include "xpsrip/pdi/brush/brush_fill.h"

#include "xpsrip/pdi/brush/tile_fill.h"
#include "xpsrip/pdi/engine.h"

namespace inkcount {
namespace {

PDIError Fill(PDIContext& context, PDIBrush& brush, PDIFillRule rule, RMInfo* colorContext, PDIPatternUse patternUse) {
  const PDIBrushKind kind = brush.brushKind();
  if (kind == PDIBrushKind::kSolid) {
    RETURN_IF_FAILED(PDIBrushCallbackStatus(static_cast<PDISolidBrush&>(brush).SetColor(context, colorContext)));
    return PDIRfill(context, rule);
  }

  const PDIMatrixGuard matrix(context);
  const PDIPathGuard pathAndClip(context);
  RETURN_IF_FAILED(PDIRclip(context, rule));
  if (context.clip.empty()) return PDIError::kOk;
  if (kind == PDIBrushKind::kImage || kind == PDIBrushKind::kVisual) {
    return PDITileFill(context, static_cast<PDITileBrush&>(brush), colorContext, patternUse);
  }
  PDIRnewpath(context);
  return PDIBrushCallbackStatus(static_cast<PDIGradientBrush&>(brush).Paint(context, colorContext));
}

}  // namespace

PDIError PDIBrushFill(PDIContext& context, PDIBrush& brush, PDIFillRule rule, RMInfo* colorContext,
                      PDIPatternUse patternUse) {
  if (rule == PDIFillRule::kOutline) return PDIError::kBadArgument;
  // Beginning a page resets the alpha, so that must not happen in the middle of a callback.
  RETURN_IF_FAILED(PDIBeginPage(context));
  const float alpha = PDIRcurrentCA(context);
  const PDIError status = Fill(context, brush, rule, colorContext, patternUse);
  return FirstFailure(status, PDIRsetCA(context, alpha));
}

PDIError PDIBrushFillBox(PDIContext& context, PDIBrush& brush, const PixelBox& pixels, RMInfo* colorContext,
                         PDIPatternUse patternUse) {
  const PDIPathGuard path(context);
  PDIRnewpath(context);
  const PDIBox box = PDIBox::From(pixels);
  RETURN_IF_FAILED(PDIRrectds(context, {box.x0, box.y0, box.x1 + 1, box.y1 + 1}));
  return PDIBrushFill(context, brush, PDIFillRule::kNonZero, colorContext, patternUse);
}

}  // namespace inkcount
