// The attribute parsers that need nothing of the page interpreter. All have the form of XPSValueParser and report their
// own failures; the texts that they produce last until the current element ends.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "xpsrip/xps/core/error.h"
#include "xpsrip/xps/markup/values.h"

namespace inkcount {

class XPSParser;

// Numbers. Text without digits is 0 and a value outside the range is clamped, but NaN and infinity are refused.
XPSErrorCode XPSST_DoubleParse(XPSParser& parser, XPSText text, double& value);
XPSErrorCode XPSST_UnitDoubleParse(XPSParser& parser, XPSText text, double& value);
XPSErrorCode XPSST_NonNegDoubleParse(XPSParser& parser, XPSText text, double& value);
XPSErrorCode XPSST_MinOneDoubleParse(XPSParser& parser, XPSText text, double& value);
XPSErrorCode XPSST_BidiLevelParse(XPSParser& parser, XPSText text, int32_t& value);
XPSErrorCode XPSST_PositiveIntParse(XPSParser& parser, XPSText text, int32_t& value);

// True for exactly "true".
XPSErrorCode XPSST_BoolParse(XPSParser& parser, XPSText text, bool& value);

// Never fails: what is not four numbers gives a box of negative size.
XPSErrorCode XPSParseBoxAttribute(XPSParser& parser, XPSText text, XPSBox& value);

// For each enumeration in values.h.
template <typename Enum>
XPSErrorCode XPSST_EnumParse(XPSParser& parser, XPSText text, Enum& value);

XPSErrorCode XPSST_StringParse(XPSParser& parser, XPSText text, XPSText& value);
XPSErrorCode XPSST_LangParse(XPSParser& parser, XPSText text, XPSText& value);
XPSErrorCode XPSST_IdParse(XPSParser& parser, XPSText text, XPSText& value);
XPSErrorCode XPSST_QNameParse(XPSParser& parser, XPSText text, XPSQName& value);

// A URI with a scheme as it stands; anything else as the name of the part that it refers to.
XPSErrorCode XPSParseURI(XPSParser& parser, std::string_view text, XPSText& value);

// Fills `values` from finite numbers that are separated by one character of any kind, each after any white space. A
// comma may have white space ahead of it too. What follows the last number is ignored.
[[nodiscard]] bool XPSScanNumbers(std::string_view text, std::span<double> values);

// White space, a sign and digits, up to the first other character: 0 without digits, and saturating.
int32_t XPSParseInteger(std::string_view text);

}  // namespace inkcount
