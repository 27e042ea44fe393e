// The three ways in which markup writes a colour: "#AARRGGBB", "sc#a,r,g,b" and "ContextColor profile a,c1,c2,...".
#pragma once

#include <string_view>

#include "xpsrip/ccm/color_spec.h"
#include "xpsrip/xps/core/error.h"

namespace inkcount {

class XPSParser;

// Only notes which space the colour is in; that space is set up, and the colour converted, when it is used. The role
// that `color` has stays, and is the source role if it has none. The caller reports a failure.
XPSErrorCode XPSParseColor(XPSParser& parser, std::string_view text, RMColorSpec& color);

}  // namespace inkcount
