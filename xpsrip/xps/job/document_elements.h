// The handlers of DocumentReference, PageContent and FixedPage.
#pragma once

#include "xpsrip/xps/markup/element.h"

namespace inkcount {

void XPSBindDocumentElements(XPSMarkupBindings& bindings);

}  // namespace inkcount
