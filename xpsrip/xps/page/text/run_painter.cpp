/*
 * Paints a run of glyphs by walking a pen along its baseline and handing each glyph to a fill.
 * RunPainter lives for one XPSGlyphDraw call and borrows its run, font and brush; Paint must find
 * the font instance before any glyph can be looked up. Paint then chooses a path: an opaque colour
 * that needs no group goes straight to the page, transparency gathers the glyphs into one shape
 * first, and otherwise the brush fills glyph by glyph. ForEachGlyph does the walking on all three,
 * so spacing, direction and the work limit do not depend on the path.
 */
#include "xpsrip/xps/page/text/run_painter.h"

#include "xpsrip/pdi/brush/glyph_fill.h"
#include "xpsrip/pdi/brush/offscreen.h"
#include "xpsrip/pdi/engine.h"
#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/page/color/color_manager.h"
#include "xpsrip/xps/page/draw_scope.h"
#include "xpsrip/xps/page/interpreter.h"

namespace inkcount {
namespace {

// Both in glyph space: a slant of about 19 degrees, and a quarter turn anticlockwise.
constexpr PDIMatrix kItalicSlant = {1, 0, 0.342f, 1, 0, 0};
// Takes (1, 0) to (0, 1) and (0, 1) to (-1, 0).
constexpr PDIMatrix kSidewaysTurn = {0, 1, -1, 0, 0, 0};

// Advances and offsets are in hundredths of an em: at em size 20 an advance of 50 is 50 * 20 / 100
// = 10 units, before the current matrix.
constexpr float kRunUnitsPerEm = 100;

// The 0.5 is a double, so the sum is not rounded to float first. 10.6 becomes 11.1 and lands on
// pixel 11.
int32_t NearestPixel(float coordinate) { return SaturateCast<int32_t>(coordinate + 0.5); }

class RunPainter {
 public:
  RunPainter(XPSJob& job, const XPSGlyphRun& run, XPSFontCacheEntry& font, XPSBrush& brush, RMInfo& colorContext)
      : job_(job),
        context_(*job.pdiState),
        run_(run),
        font_(font),
        brush_(brush),
        colorContext_(colorContext),
        emMatrix_(PDIMatrix::Scaling(run.emSize, -run.emSize).Then(PDIRcurrentmatrix(context_))) {}

  XPSErrorCode Paint() {
    // A matrix with an infinity or a NaN can place no glyph, so the run is passed over without an
    // error.
    if (!emMatrix_.IsFinite()) return XPSErrorCode::kOk;
    RETURN_IF_FAILED(job_.interpreter->fonts.XPSFontCacheFindInstance(font_, FontSetting(), instance_));
    if (brush_.isOpaqueColor() && XPSGroupIsNeedless(job_)) return PaintInColor();
    // Glyphs blended one at a time would be blended twice where they overlap; a single shape is
    // blended once.
    if (PDIRcurrentTransparency(context_)) return PaintAsShape();
    return ForEachGlyph([&](int32_t x, int32_t y, const FRSGlyph& glyph) {
      return PDIBrushGlyphFill(context_, *brush_.engineBrush(), x, y, glyph, &colorContext_);
    });
  }

 private:
  FRSFontSetting FontSetting() const {
    FRSFontSetting setting = {.glyphMatrix = run_.italic ? kItalicSlant.Then(emMatrix_) : emMatrix_,
                              .resolution = context_.device.resolution,
                              .sideways = run_.sideways,
                              .bold = run_.bold,
                              .italic = run_.italic};
    // Built on glyphMatrix, so a sideways italic glyph is turned first and slanted afterwards.
    if (run_.sideways) setting.sidewaysMatrix = kSidewaysTurn.Then(setting.glyphMatrix);
    return setting;
  }

  PDIPoint ToDevice(PDIPoint runUnits) const {
    const PDIPoint scaled = emMatrix_.MapDistance(runUnits);
    return {scaled.x / kRunUnitsPerEm, scaled.y / kRunUnitsPerEm};
  }

  // The pen keeps its fractions; each glyph lands on the whole pixel nearest to it.
  template <typename Fill>
  XPSErrorCode ForEachGlyph(Fill fill) {
    XPSFontCache& cache = job_.interpreter->fonts;
    const float direction = run_.rightToLeft ? -1 : 1;
    PDIPoint pen = PDIRtransform(context_, run_.origin);
    for (const XPSGlyphRunEntry& entry : run_.entries) {
      // Charged for each entry before its lookup, so a very long run stops at the limit instead of
      // running on.
      if (!job_.pool.work().Spend(cost::kGlyph)) return XPSErrorCode::kLimitExceeded;
      const FRSGlyph* glyph = nullptr;
      RETURN_IF_FAILED(cache.FindGlyph(font_, *instance_, entry.code, glyph));
      PDIPoint position = pen + ToDevice({entry.offset.x * direction, entry.offset.y});
      // The pen stands at the right edge of a right-to-left glyph, whose origin is on its left:
      // with the pen at 200 and an advance of 10, the glyph goes to 190.
      if (run_.rightToLeft) position = position - glyph->advance;
      if (position.IsFinite()) {
        const PDIError error = fill(NearestPixel(position.x), NearestPixel(position.y), *glyph);
        RETURN_IF_FAILED(ReportIfFailed(error, "PDIBrushGlyphFill"));
      }
      // An advance given by the run replaces that of the font. The font's is already in device
      // space and must not go through ToDevice.
      pen = pen + (entry.advance ? ToDevice({*entry.advance, 0}) : glyph->advance) * direction;
    }
    return XPSErrorCode::kOk;
  }

  XPSErrorCode FillGlyphs() {
    const PDIGlyphRunFill run(context_);
    return ForEachGlyph([&](int32_t x, int32_t y, const FRSGlyph& glyph) { return run.Fill(x, y, glyph); });
  }

  // Opaque glyphs may overlap as they like, so the colour is set once and their bitmaps go straight to the page.
  XPSErrorCode PaintInColor() {
    // The cast relies on Paint having seen isOpaqueColor.
    auto& color = static_cast<PDISolidBrush&>(*brush_.engineBrush());
    RETURN_IF_FAILED(ReportIfFailed(color.SetColor(context_, &colorContext_), "PDIBrushGlyphFill"));
    return FillGlyphs();
  }

  XPSErrorCode PaintAsShape() {
    DLShapeClipQuery shape;
    RETURN_IF_FAILED(CollectShape(shape));
    if (!shape.value) return XPSErrorCode::kOk;
    Ref<DLColorSpace> blendSpace;
    RETURN_IF_FAILED(XPSGetDLColorSpaces(job_, colorContext_, RMRole::kBlend, blendSpace));
    const PDIError error = PDIBrushShapeFill(context_, *brush_.engineBrush(), std::move(shape.value), &colorContext_,
                                             std::move(blendSpace));
    return ReportIfFailed(error, "PDIBrushShapeFill");
  }

  XPSErrorCode CollectShape(DLShapeClipQuery& shape) {
    const Ref<DLRenderer> collector = PDIBrushShapeCreate(context_);
    if (!collector) return ReportIfFailed(PDIError::kOutOfMemory, "PDIBrushShapeCreate");
    // Until this object goes, FillGlyphs draws into the collector. It is local, so it is gone
    // before PaintAsShape fills the shape on the page.
    PDIOffscreen offscreen(context_);
    RETURN_IF_FAILED(ReportIfFailed(offscreen.Begin(collector), "PDIsetdevice"));
    RETURN_IF_FAILED(FillGlyphs());
    return ReportIfFailed(PDIMapTargetStatus(collector->DLQuery(shape)), "DLQuery");
  }

  XPSErrorCode ReportIfFailed(PDIError error, const char* call) const {
    // kNothingToPaint counts as success, so that one such glyph does not end the run.
    if (!Failed(error) || error == PDIError::kNothingToPaint) return XPSErrorCode::kOk;
    const XPSErrorCode code =
        error == PDIError::kBrushOutOfMemory ? XPSErrorCode::kOutOfMemory : XPSErrorCode::kPdiError;
    return XPSReportError(job_, code, "Glyph %s error %d, fontID %p", call, ToNumber(error),
                          static_cast<void*>(&font_));
  }

  XPSJob& job_;
  PDIContext& context_;
  const XPSGlyphRun& run_;
  XPSFontCacheEntry& font_;
  XPSBrush& brush_;
  RMInfo& colorContext_;
  const PDIMatrix emMatrix_;  // From glyph space to the device, without the slant.
  Ref<XPSFontInstance> instance_;
};

}  // namespace

XPSErrorCode XPSGlyphDraw(XPSJob& job, const XPSGlyphRun& run, XPSFontCacheEntry& font, XPSBrush& brush,
                          RMInfo& colorContext) {
  return RunPainter(job, run, font, brush, colorContext).Paint();
}

}  // namespace inkcount
