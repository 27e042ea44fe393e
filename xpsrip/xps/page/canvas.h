// The Canvas element. On the page it paints its children as they arrive; in a dictionary or a visual it keeps them.
#pragma once

#include "xpsrip/xps/markup/element.h"

namespace inkcount {

void XPSBindCanvas(XPSMarkupBindings& bindings);

}  // namespace inkcount
