// The ImageBrush element.
#pragma once

#include "xpsrip/xps/markup/element.h"

namespace inkcount {

// Binds ImageBrush, its Transform property and the parser of ImageSource.
void XPSBindImageBrush(XPSMarkupBindings& bindings);

}  // namespace inkcount
