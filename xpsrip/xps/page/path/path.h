// The Path element: one geometry, filled, stroked or both.
#pragma once

#include "xpsrip/xps/markup/element.h"

namespace inkcount {

void XPSBindPath(XPSMarkupBindings& bindings);

}  // namespace inkcount
