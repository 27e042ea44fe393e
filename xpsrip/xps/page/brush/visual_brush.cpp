// The brush draws its visual anew for every tile that the engine asks for.
#include "xpsrip/xps/page/brush/visual_brush.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "xpsrip/base/ascii.h"
#include "xpsrip/base/checked.h"
#include "xpsrip/base/scope_guard.h"
#include "xpsrip/pdi/engine.h"
#include "xpsrip/xps/core/number.h"
#include "xpsrip/xps/page/brush/brush.h"
#include "xpsrip/xps/page/brush/tile_brush.h"
#include "xpsrip/xps/page/color/color_manager.h"
#include "xpsrip/xps/page/drawable.h"
#include "xpsrip/xps/page/interpreter.h"
#include "xpsrip/xps/page/markup_object.h"

namespace inkcount {
namespace {

// A few lines of markup can make visuals within visuals fill the whole page a million times. Against the page's limit
// on nested draws, they therefore count once for every so many pixels.
constexpr float kPixelsPerNestedDraw = 8192;

// The element refuses negative sizes only, so a box of zero width or height gets as far as the
// brush and is caught here.
bool HasArea(const XPSBox& box) { return box.width > 0 && box.height > 0; }

class XPSVisualBrush final : public XPSBrush, private PDITileBrush {
 public:
  // `visual` may be null.
  XPSVisualBrush(XPSJob& job, const XPSVisualBrushAttributes& attributes, Ref<XPSDrawable> visual)
      : XPSBrush(job, attributes.opacity.value_or(1)),
        PDITileBrush(PDIBrushKind::kVisual, XPSTilingOf(attributes)),
        viewbox_(*attributes.viewbox),
        viewport_(*attributes.viewport),
        visual_(std::move(visual)) {}

  // DrawTile is reached through this pointer alone, and it relies on the three tests: it divides
  // by the size of the viewbox and follows visual_ without a check of its own.
  PDIBrush* engineBrush() override { return visual_ && HasArea(viewbox_) && HasArea(viewport_) ? this : nullptr; }
  int nesting() const override { return visual_ ? visual_->nesting() : 0; }

 private:
  PDIError DrawTile(PDIContext& graphics, RMInfo*) override {
    // The matrix takes the viewbox onto the viewport. With a viewbox of 10,0,50,50 and a viewport
    // of 100,200,25,100, sx is 0.5 and sy is 2, and the offsets are 100 - 5 = 95 and 200. The
    // corner 10,0 then lands on 100,200 and the corner 60,50 on 125,300.
    const double sx = viewport_.width / viewbox_.width;
    const double sy = viewport_.height / viewbox_.height;
    PDIRconcat(graphics,
               PDIMatrixD{sx, 0, 0, sy, viewport_.x - sx * viewbox_.x, viewport_.y - sy * viewbox_.y}.As<float>());
    PDIBox visible;
    // If the clip's box cannot be had or the matrix has failed, the tile is left undrawn and the
    // engine is told of success, so the page goes on.
    if (Failed(PDIRclipbboxds(graphics, visible)) || Failed(PDIRmatrixstatus(graphics))) return PDIError::kOk;
    PDIRnewpath(graphics);

    XPSInterpreter& interpreter = *job().interpreter;
    // The flag is set while an outer visual brush draws, so the outermost tile is not charged. A
    // nested tile with 128 by 128 visible pixels adds 16384 / 8192 = 2 draws.
    if (interpreter.inVisual) {
      const float area = (visible.x1 - visible.x0) * (visible.y1 - visible.y0);
      interpreter.nestedDraws += SaturateCast<uint16_t>(area / kPixelsPerNestedDraw);
    }
    const ScopedValue inVisual(interpreter.inVisual, true);
    // The visual starts from the alpha set here, so the opacity reaches all that it draws. If it
    // cannot be set, the visual is not drawn and the failure takes the same way out as one from
    // Draw.
    const bool alphaSet = !Failed(PDIRsetCA(graphics, static_cast<float>(PDIRcurrentCA(graphics) * opacity())));
    const XPSErrorCode code = alphaSet ? visual_->Draw(job()) : XPSErrorCode::kPdiError;
    return Failed(code) ? XPSBrushStatus(XPSReportError(job(), code, "Error from VisualDraw callback\n"))
                        : PDIError::kOk;
  }

  PDIError SetFlatColor(PDIContext&, const RMColorSpec& color) override {
    return XPSBrushStatus(XPSSetColor(job(), XPSGetRMInfo(job(), RMObjectClass::kGraphics), color));
  }

  const XPSBox viewbox_;
  const XPSBox viewport_;
  const Ref<XPSDrawable> visual_;
};

class XPSVisualBrushElement final : public XPSElementOf<XPSElementId::kVisualBrush> {
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    XPSJob& job = parser.job();
    if (Failed(status)) {
      return XPSReportError(job, status, "Warning: XPSVisualBrushEnd function received error, no cleanup possible\n");
    }
    // The checks wait for the end of the element because the transform and the visual may come
    // from property elements inside it.
    RETURN_IF_FAILED(XPSCheckTransparency(job, attributes.opacity));
    const XPSErrorCode viewboxCode = CheckBox(job, "Viewbox", attributes.viewbox, attributes.viewboxUnits.has_value());
    const XPSErrorCode viewportCode =
        CheckBox(job, "Viewport", attributes.viewport, attributes.viewportUnits.has_value());
    // Both boxes are checked before either result is acted on, so a bad Viewbox does not hide a
    // bad Viewport. This must come before the brush is made, whose constructor reads both boxes
    // without testing that they are there.
    RETURN_IF_FAILED(FirstFailure(viewportCode, viewboxCode));

    Ref<XPSDrawable> visual;
    RETURN_IF_FAILED(XPSExpectResource(job, attributes.visual, visual));
    Ref<XPSVisualBrush> brush = MakeRef<XPSVisualBrush>(job.pool, job, attributes, std::move(visual));
    if (!brush) return XPSReportError(job, XPSErrorCode::kOutOfMemory, "Cannot allocate VisualBrush");
    return XPSSetCreatedObject(job, *this, std::move(brush), attributes.key);
  }

  // Reports every fault, and answers with the last.
  static XPSErrorCode CheckBox(XPSJob& job, const char* name, const std::optional<XPSBox>& box, bool hasUnits) {
    XPSErrorCode code = XPSErrorCode::kOk;
    if (!box) {
      code = XPSReportError(job, XPSErrorCode::kXmlStructure, "Missing VisualBrush %s", name);
    } else if (box->width < 0 || box->height < 0) {
      code = XPSReportError(job, XPSErrorCode::kInvalidValue, "Invalid VisualBrush %s dimensions", name);
    }
    return hasUnits ? code : XPSReportError(job, XPSErrorCode::kXmlStructure, "Missing VisualBrush %sUnits", name);
  }
};

// Four numbers. Each but the first follows the next comma or, when no comma is left, the next blank.
XPSErrorCode XPSST_ViewBoxParse(XPSParser&, XPSText text, XPSBox& value) {
  constexpr std::string_view kNumberStarts = "+-.0123456789eE";
  std::string_view rest = text;
  for (double* number : {&value.x, &value.y, &value.width, &value.height}) {
    rest = SkipSpace(rest);
    if (rest.empty() || kNumberStarts.find(rest.front()) == std::string_view::npos)
      return XPSErrorCode::kInvalidAttribute;
    // XPSStrtod works on a copy of the view, so the search for a separator below starts at the
    // number's first character.
    std::string_view digits = rest;
    *number = XPSStrtod(digits);
    // In "0,0 10 20" the first number is left by its comma and the others by blanks. In "1,2,3"
    // nothing remains for the fourth, and the next pass answers kInvalidAttribute.
    const size_t comma = rest.find(',');
    rest.remove_prefix(
        comma != std::string_view::npos ? comma + 1 : std::find_if(rest.begin(), rest.end(), IsSpace) - rest.begin());
  }
  return XPSErrorCode::kOk;
}

}  // namespace

void XPSBindVisualBrush(XPSMarkupBindings& bindings) {
  using enum XPSElementId;
  bindings.Bind<XPSVisualBrushElement,
                XPSPropertyElement<kVisualBrush_Transform, kVisualBrush, &XPSVisualBrushAttributes::transform>,
                XPSPropertyElement<kVisualBrush_Visual, kVisualBrush, &XPSVisualBrushAttributes::visual>>();
  bindings.parsers.viewBox = XPSST_ViewBoxParse;
}

}  // namespace inkcount
