// The Glyphs element: a run of glyphs of one font and size.
#pragma once

#include "xpsrip/xps/markup/element.h"

namespace inkcount {

void XPSBindGlyphs(XPSMarkupBindings& bindings);

// Whether the ticket of the page has every run filled with black, whatever its own brush.
bool XPSPrintsAllTextAsBlack(const XPSJob& job);

}  // namespace inkcount
