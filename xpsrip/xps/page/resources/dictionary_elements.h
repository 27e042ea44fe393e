// The elements that define resources: a ResourceDictionary in FixedPage.Resources, in Canvas.Resources or in a part
// of its own.
#pragma once

#include "xpsrip/xps/markup/element.h"

namespace inkcount {

// Also binds the parsers of x:Key and of plain resource references.
void XPSBindResources(XPSMarkupBindings& bindings);

}  // namespace inkcount
