// The solid colour brush: the SolidColorBrush element, and a colour as the value of Fill or Stroke.
#pragma once

#include "xpsrip/xps/markup/element.h"
#include "xpsrip/xps/page/brush/brush.h"

namespace inkcount {

void XPSBindSolidBrush(XPSMarkupBindings& bindings);

// `color` is in one of the XPS colour syntaxes.
XPSErrorCode XPSCreateSolidBrush(XPSParser& parser, XPSText color, double opacity, Ref<XPSBrush>& brush);

}  // namespace inkcount
