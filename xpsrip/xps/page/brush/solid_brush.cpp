/*
 * Paints with one flat colour, given either as an element or as the bare text of an attribute.
 * Both ways end in XPSCreateSolidBrush, which parses the text and puts colour and opacity into a
 * brush from the parser's pool; the engine later calls that brush back to set its colour. The
 * brush's opacity and the colour's own alpha stay apart until then, and both are multiplied into
 * the current alpha.
 */
#include "xpsrip/xps/page/brush/solid_brush.h"

#include <utility>

#include "xpsrip/pdi/state/transparency.h"
#include "xpsrip/xps/page/color/color_manager.h"
#include "xpsrip/xps/page/color/parse_color.h"
#include "xpsrip/xps/page/markup_object.h"
#include "xpsrip/xps/page/resources/static_resource.h"

namespace inkcount {
namespace {

class XPSSolidBrush final : public XPSBrush, private PDISolidBrush {
 public:
  XPSSolidBrush(XPSJob& job, double opacity, RMColorSpec color) : XPSBrush(job, opacity), color_(std::move(color)) {}

  PDIBrush* engineBrush() override { return this; }
  bool isOpaqueColor() const override { return opacity() == 1 && color_.alpha == 1; }

 private:
  PDIError SetColor(PDIContext& context, RMInfo* colorContext) override {
    // XPSSetColor multiplies the colour's alpha in after this, so an opacity of 0.5 and a colour
    // alpha of 0.5 turn a current alpha of 1 into 0.25.
    if (opacity() != 1 && Failed(PDIRsetCA(context, static_cast<float>(PDIRcurrentCA(context) * opacity())))) {
      return PDIError::kBrushCallbackFailed;
    }
    RMInfo& colors = colorContext ? *colorContext : XPSGetRMInfo(job(), RMObjectClass::kGraphics);
    return Failed(XPSSetColor(job(), colors, color_)) ? PDIError::kBrushCallbackFailed : PDIError::kOk;
  }

  RMColorSpec color_;
};

XPSErrorCode XPSST_RscRefBrushParse(XPSParser& parser, XPSText text, Ref<XPSResource>& result) {
  // Whatever the reason a reference does not parse, the text is tried as a colour with opacity 1.
  // One that does parse must name a brush.
  if (XPSST_RscRefParse(parser, text, result) == XPSErrorCode::kOk) {
    return XPSCheckResourceType(parser.job(), *result, XPSBrush::kType);
  }
  Ref<XPSBrush> brush;
  RETURN_IF_FAILED(XPSCreateSolidBrush(parser, text, 1, brush));
  result = std::move(brush);
  return XPSErrorCode::kOk;
}

class XPSSolidColorBrushElement final : public XPSElementOf<XPSElementId::kSolidColorBrush> {
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    RETURN_IF_FAILED(status);
    XPSJob& job = parser.job();
    RETURN_IF_FAILED(XPSCheckTransparency(job, attributes.opacity));
    // An element without a colour ends in success, but no object is set.
    if (!attributes.color) return XPSErrorCode::kOk;
    Ref<XPSBrush> brush;
    RETURN_IF_FAILED(XPSCreateSolidBrush(parser, attributes.color, attributes.opacity.value_or(1), brush));
    return XPSSetCreatedObject(job, *this, std::move(brush), attributes.key);
  }
};

}  // namespace

XPSErrorCode XPSCreateSolidBrush(XPSParser& parser, XPSText color, double opacity, Ref<XPSBrush>& brush) {
  RMColorSpec parsed;
  RETURN_IF_FAILED(XPSParseColor(parser, color, parsed));
  brush = MakeRef<XPSSolidBrush>(parser.pool(), parser.job(), opacity, std::move(parsed));
  return brush ? XPSErrorCode::kOk : XPSReportOutOfMemory(parser.job());
}

void XPSBindSolidBrush(XPSMarkupBindings& bindings) {
  bindings.Bind<XPSSolidColorBrushElement>();
  bindings.parsers.rscRefBrush = XPSST_RscRefBrushParse;
}

}  // namespace inkcount
