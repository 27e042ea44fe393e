// The base of the two gradient brushes, and of the handlers of their elements.
#pragma once

#include <optional>
#include <utility>

#include "xpsrip/xps/markup/element.h"
#include "xpsrip/xps/page/brush/brush.h"
#include "xpsrip/xps/page/brush/gradient_bands.h"
#include "xpsrip/xps/page/brush/gradient_stops.h"
#include "xpsrip/xps/page/markup_object.h"

namespace inkcount {

class XPSGradientBrush : public XPSBrush, private PDIGradientBrush {
 public:
  PDIBrush* engineBrush() final { return stops_.empty() ? nullptr : this; }

 protected:
  XPSGradientBrush(XPSJob& job, PDIBrushKind kind, const XPSGradientBrushAttributes& attributes,
                   GradientStopCollector stops);

  // The current matrix maps brush space to the device, and is not singular.
  virtual XPSErrorCode PaintGradient(const XPSGradientPaint& paint) const = 0;

 private:
  PDIError Paint(PDIContext& graphics, RMInfo* colorContext) final;
  XPSErrorCode PaintIn(PDIContext& graphics, RMInfo& colorContext);

  const XPSST_ClrIntMode interpolation_;
  const XPSST_SpreadMethod spread_;
  const PDIMatrix transform_;
  GradientStopCollector stops_;
};

// The value of an attribute such as StartPoint; nothing when it is absent or no point.
std::optional<PDIPointD> XPSParseGradientPoint(XPSText text);

// Collects the stops that the GradientStop elements inside it find their way to.
template <XPSElementId Id>
class XPSGradientElement : public XPSElementOf<Id> {
 public:
  std::optional<GradientStopCollector> stops;  // From Start on.

 protected:
  // Sets `created`.
  virtual XPSErrorCode CreateBrush(XPSJob& job) = 0;

 private:
  XPSErrorCode Start(XPSParser& parser) final {
    stops.emplace(parser.pool());
    return XPSErrorCode::kOk;
  }
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) final {
    RETURN_IF_FAILED(status);
    RETURN_IF_FAILED(XPSCheckTransparency(parser.job(), this->attributes.opacity));
    return CreateBrush(parser.job());
  }
};

// The three together bind both gradients with their property elements and stops.
void XPSBindGradientStops(XPSMarkupBindings& bindings);
void XPSBindLinearGradientBrush(XPSMarkupBindings& bindings);
void XPSBindRadialGradientBrush(XPSMarkupBindings& bindings);

}  // namespace inkcount
