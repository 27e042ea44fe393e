// References to static resources. They are resolved as they are parsed, so they see only what came before them.
#pragma once

#include <optional>
#include <string_view>

#include "xpsrip/xps/markup/element.h"

namespace inkcount {

// The key of a text of the form "{StaticResource key}".
std::optional<std::string_view> XPSParseStaticResource(std::string_view text);

// Looks the reference up in the open scopes, innermost first. kIncorrectType, unreported, for a text that is none.
XPSErrorCode XPSST_RscRefParse(XPSParser& parser, XPSText text, Ref<XPSResource>& resource);

}  // namespace inkcount
