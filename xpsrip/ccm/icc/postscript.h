// A profile as PostScript Level 2 text, for a host that passes colour management on to a printer.
#pragma once

#include "xpsrip/ccm/icc/signature.h"
#include "xpsrip/ccm/icc/status.h"
#include "xpsrip/ccm/icc/tags.h"
#include "xpsrip/pm/string.h"

namespace inkcount {

enum class ICCPostScriptKind {
  kColorSpaceArray,      // a CIEBased space, from the profile's way into the connection space
  kRenderingDictionary,  // of type 1 and ending in setcolorrendering, from an output profile's way out of it
};

// Appends to `out`, which holds a part of the result after a failure.
ICCStatus ICCWritePostScript(const ICCProfile& profile, ICCPostScriptKind kind, ICCIntent intent, PoolString& out);

}  // namespace inkcount
