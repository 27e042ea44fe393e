// Geometry in markup: PathGeometry with its figures and segments, and the Data and Clip attributes.
#pragma once

#include "xpsrip/xps/markup/element.h"

namespace inkcount {

void XPSBindGeometry(XPSMarkupBindings& bindings);

}  // namespace inkcount
