// The frame of every gradient paint, and the GradientStop element.
#include "xpsrip/xps/page/brush/gradient_brush.h"

#include <cmath>

#include "xpsrip/base/scope_guard.h"
#include "xpsrip/pdi/engine.h"
#include "xpsrip/xps/page/color/color_manager.h"
#include "xpsrip/xps/page/color/parse_color.h"
#include "xpsrip/xps/page/geometry/scanner.h"
#include "xpsrip/xps/page/transform.h"

namespace inkcount {
namespace {

// Whatever handles a gradient element derives from XPSGradientElement.
template <XPSElementId Id>
GradientStopCollector* StopsOf(XPSElement* brush) {
  // The id is tested before the downcast, since static_cast checks nothing itself. Null, or a
  // brush of another kind, gives null. Taking the address through the optional needs Start to have
  // filled it.
  return brush && brush->id() == Id ? &*static_cast<XPSGradientElement<Id>*>(brush)->stops : nullptr;
}

// Makes no object of its own: once its end tag is read, it adds one stop to the collector of the
// brush element two levels up, from where CreateBrush can use it.
class XPSGradientStopElement final : public XPSElementOf<XPSElementId::kGradientStop> {
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    RETURN_IF_FAILED(status);
    XPSJob& job = parser.job();
    // When both attributes are absent, Color is the one named.
    if (!attributes.color || !attributes.offset) {
      return XPSReportError(job, XPSErrorCode::kInvalidAttribute,
                            "GradientStop element is missing the \"%s\" attribute",
                            attributes.color ? "Offset" : "Color");
    }
    XPSElement* brush = parent() ? parent()->parent() : nullptr;
    // Each lookup answers null for the wrong kind of brush, so the second is tried after the
    // first, and a null left after both means that the stop stands outside a gradient.
    GradientStopCollector* stops = StopsOf<XPSElementId::kLinearGradientBrush>(brush);
    if (!stops) stops = StopsOf<XPSElementId::kRadialGradientBrush>(brush);
    if (!stops) {
      return XPSReportError(job, XPSErrorCode::kInvalidAttribute, "GradientStop stop_elementData is not available");
    }
    RMColorSpec color;
    if (const XPSErrorCode code = XPSParseColor(parser, attributes.color, color); Failed(code)) {
      return XPSReportError(job, code, "Failed to parse gradient stop color specification \"%s\"",
                            attributes.color.c_str());
    }
    return stops->Add(color, *attributes.offset) ? XPSErrorCode::kOk : XPSReportOutOfMemory(job);
  }
};

}  // namespace

XPSGradientBrush::XPSGradientBrush(XPSJob& job, PDIBrushKind kind, const XPSGradientBrushAttributes& attributes,
                                   GradientStopCollector stops)
    : XPSBrush(job, attributes.opacity.value_or(1)),
      PDIGradientBrush(kind),
      interpolation_(attributes.colorInterpolationMode.value_or(XPSST_ClrIntMode::kSRgbLinearInterpolation)),
      spread_(attributes.spreadMethod.value_or(XPSST_SpreadMethod::kPad)),
      transform_(XPSMatrixOf(attributes.transform).As<float>()),
      stops_(std::move(stops)) {}

// A null context stands for the job's own one for graphics. The engine learns just that the
// callback failed, not which XPS error it was.
PDIError XPSGradientBrush::Paint(PDIContext& graphics, RMInfo* colorContext) {
  const XPSErrorCode code =
      PaintIn(graphics, colorContext ? *colorContext : XPSGetRMInfo(job(), RMObjectClass::kGraphics));
  return Failed(code) ? PDIError::kBrushCallbackFailed : PDIError::kOk;
}

XPSErrorCode XPSGradientBrush::PaintIn(PDIContext& graphics, RMInfo& colorContext) {
  // Must come before allTransparent() is asked, as preparation is what sets it.
  RETURN_IF_FAILED(stops_.XPSGradientStopCollectorPreprocess(job(), colorContext, interpolation_));
  PDIBox clip;
  // Having nothing to paint, or no clip box to paint in, counts as success. The box is fetched
  // before the brush's transform joins the matrix.
  if (stops_.allTransparent() || Failed(PDIRclipbboxds(graphics, clip))) return XPSErrorCode::kOk;

  const PDIMatrixGuard matrix(graphics);
  PDIRconcat(graphics, transform_);
  // A matrix that cannot be used paints nothing and is no error. PaintGradient relies on never
  // seeing one.
  if (Failed(PDIRmatrixstatus(graphics)) || Failed(PDIcheckmatrix(graphics))) return XPSErrorCode::kOk;

  // Under the pixel-centre rule neighbouring bands neither overlap nor leave a gap.
  const PDIPixelRule pixelRule = PDIRcurrentpixelrule(graphics);
  const ScopeGuard restoreRule([&] { PDIRsetpixelrule(graphics, pixelRule); });
  PDIRsetpixelrule(graphics, PDIPixelRule::kCentre);

  // The upper edges always move on to the next whole pixel: a clip from 2.3 to 7.0 gives 2 to 8.
  const PDIBox box{std::floor(clip.x0), std::floor(clip.y0), std::floor(clip.x1) + 1, std::floor(clip.y1) + 1};
  // Read once, before the bands set the constant alpha themselves. Read again for each band, it
  // would have the opacity multiplied in repeatedly: 0.5 at opacity 0.5 has to stay 0.25.
  const auto alpha = static_cast<float>(PDIRcurrentCA(graphics) * opacity());
  XPSColorSetter colors(job(), colorContext);
  return PaintGradient({job(), graphics, colorContext, stops_, spread_, alpha, box, colors});
}

std::optional<PDIPointD> XPSParseGradientPoint(XPSText text) { return XPSGeometryScanner(text).NextPair<double>(); }

void XPSBindGradientStops(XPSMarkupBindings& bindings) { bindings.Bind<XPSGradientStopElement>(); }

}  // namespace inkcount
