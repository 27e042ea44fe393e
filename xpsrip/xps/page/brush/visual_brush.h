// The visual brush: a drawable painted as a tile.
#pragma once

#include "xpsrip/xps/markup/element.h"

namespace inkcount {

// Binds VisualBrush with its property elements, and the parser of the Viewbox and Viewport attributes.
void XPSBindVisualBrush(XPSMarkupBindings& bindings);

}  // namespace inkcount
