// Numbers, enumerations, names and references in attribute values.
#include "xpsrip/xps/markup/value_parsers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "xpsrip/base/ascii.h"
#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/core/number.h"
#include "xpsrip/xps/markup/parser.h"
#include "xpsrip/xps/package/part_name.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

// The largest finite double, so clamping to it leaves each finite number as it is.
constexpr double kUnbounded = std::numeric_limits<double>::max();

bool IsLetterOrDigit(char c) { return IsLetter(c) || IsDigit(c); }
// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass for
// ASCII.
bool IsAscii(char c) { return static_cast<uint8_t>(c) < 0x80; }

// XPSStrtod would take these words for 0.
bool SpellsNonFinite(std::string_view text) {
  text = SkipSpace(text);
  if (!Consume(text, '-')) Consume(text, '+');
  return StartsWithIgnoringCase(text, "nan") || StartsWithIgnoringCase(text, "inf");
}

// Leaves `value` untouched on failure. What remains in `rest` after the number is not looked at,
// so trailing text is no error here.
XPSErrorCode ParseClamped(XPSParser& parser, XPSText text, double low, double high, double& value) {
  std::string_view rest = text;
  const double number = XPSStrtod(rest);
  // This has to come before the clamp, which would turn an infinity into an ordinary bound. The
  // words are looked for only when the result is 0, so other text without digits still counts as
  // 0.
  if (!std::isfinite(number) || (number == 0 && SpellsNonFinite(text))) {
    return XPSReportError(parser.job(), kInvalidValue, "\"%s\" is not a finite number", text.c_str());
  }
  value = std::clamp(number, low, high);
  return kOk;
}

// `what` names the kind of value in the message.
XPSErrorCode Keep(XPSParser& parser, std::string_view text, const char* what, XPSText& value) {
  value = parser.KeepText(text);
  // An XPSText tests true by its pointer and not by its length, so an empty text that was kept is
  // a success.
  if (value) return kOk;
  // A string_view need not end in a NUL, hence the explicit length, which printf takes as an int.
  return XPSReportError(parser.job(), kOutOfMemory, "Error allocating buffer for %s \"%.*s\"", what,
                        SaturateCast<int>(text.size()), text.data());
}

// Subtags of 1 to 8 characters joined by hyphens, the first of letters only and the later ones of
// letters or digits. "en-US" passes; "en-" fails on the empty subtag after its hyphen, and "en_US"
// on the underscore.
bool IsLanguageTag(std::string_view text) {
  constexpr size_t kMaxSubtag = 8;
  for (auto allowed = IsLetter;; allowed = IsLetterOrDigit) {
    const std::string_view subtag = text.substr(0, text.find('-'));
    if (subtag.empty() || subtag.size() > kMaxSubtag || !std::all_of(subtag.begin(), subtag.end(), allowed))
      return false;
    text.remove_prefix(subtag.size());
    // The subtag ran to the next hyphen or to the end, so without a hyphen here the whole text has
    // been checked.
    if (!Consume(text, '-')) return true;
  }
}

// Beyond ASCII the name characters of XML 1.0 make a table of several hundred ranges. The XML library has that table,
// so it is asked whether it would take the name for an element's.
XPSErrorCode CheckIdentifier(PMPool& pool, std::string_view name) {
  // Besides refusing the colon, this keeps out "<", ">", "/" and white space. The name is pasted
  // into a tag further down, and with any of these it could close that tag or add to it and still
  // be well-formed.
  const auto mayFollow = [](char c) { return !IsAscii(c) || IsLetterOrDigit(c) || c == '_' || c == '.' || c == '-'; };
  if (name.empty() || !std::all_of(name.begin(), name.end(), mayFollow)) return kInvalidValue;
  // A name all in ASCII is decided here without the cost of an XML reader: "_a1" is valid, "1a" is
  // not.
  if (std::all_of(name.begin(), name.end(), IsAscii)) return IsLetter(name[0]) || name[0] == '_' ? kOk : kInvalidValue;

  PoolString tag(pool);
  XPSXmlReader reader(pool);
  // With a null listener the reader sets no handlers and can only tell whether the one-element
  // document parses.
  if (!tag.Assign("<") || !tag.Append(name) || !tag.Append("/>") || !reader.Init(nullptr)) return kOutOfMemory;
  const XPSXmlReader::Result result = reader.Feed(AsBytes(tag), XPSFeed::kLast);
  // Kept apart from a refusal, so that a lack of memory is not reported as a bad name.
  if (result == XPSXmlReader::Result::kOutOfMemory) return kOutOfMemory;
  return result == XPSXmlReader::Result::kOk ? kOk : kInvalidValue;
}

bool HasScheme(std::string_view text) {
  const auto inScheme = [](char c) { return IsLetterOrDigit(c) || c == '+' || c == '-' || c == '.'; };
  const auto end = std::find_if_not(text.begin(), text.end(), inScheme);
  return end != text.end() && *end == ':' && IsLetter(text.front());
}

// The values are in the order of the enumerators.
struct Enumeration {
  const char* name;
  // Entries after the last value are null and end the search. Five is the length of the longest
  // list, that of XPSST_TileMode, which has no null at its end.
  std::array<const char*, 5> values;
};

// clang-format off
constexpr Enumeration Describe(XPSST_SweepDirection) { return {"XPSST_SweepDirection", {"Clockwise", "Counterclockwise"}}; }
// The argument serves only to pick the overload by its type. A value's index here becomes the
// enumerator, so a change of order in values.h has to be made here too.
constexpr Enumeration Describe(XPSST_DashCap) { return {"XPSST_DashCap", {"Flat", "Round", "Square", "Triangle"}}; }
constexpr Enumeration Describe(XPSST_LineCap) { return {"XPSST_LineCap", {"Flat", "Round", "Square", "Triangle"}}; }
constexpr Enumeration Describe(XPSST_LineJoin) { return {"XPSST_LineJoin", {"Miter", "Bevel", "Round"}}; }
constexpr Enumeration Describe(XPSST_TileMode) { return {"XPSST_TileMode", {"None", "Tile", "FlipX", "FlipY", "FlipXY"}}; }
constexpr Enumeration Describe(XPSST_ClrIntMode) { return {"XPSST_ClrIntMode", {"ScRgbLinearInterpolation", "SRgbLinearInterpolation"}}; }
constexpr Enumeration Describe(XPSST_SpreadMethod) { return {"XPSST_SpreadMethod", {"Pad", "Reflect", "Repeat"}}; }
constexpr Enumeration Describe(XPSST_FillRule) { return {"XPSST_FillRule", {"EvenOdd", "NonZero"}}; }
constexpr Enumeration Describe(XPSST_EdgeMode) { return {"XPSST_EdgeMode", {"Aliased"}}; }
constexpr Enumeration Describe(XPSST_StyleSimulations) { return {"XPSST_StyleSimulations", {"None", "ItalicSimulation", "BoldSimulation", "BoldItalicSimulation"}}; }
constexpr Enumeration Describe(XPSST_ViewUnits) { return {"XPSST_ViewUnits", {"Absolute"}}; }
constexpr Enumeration Describe(XPSST_MappingMode) { return {"XPSST_MappingMode", {"Absolute"}}; }
constexpr Enumeration Describe(XPSRelST_TargetMode) { return {"XPSRelST_TargetMode", {"External", "Internal"}}; }
constexpr Enumeration Describe(XPSDSST_FragmentType) { return {"XPSDSST_FragmentType", {"Content", "Header", "Footer"}}; }
// clang-format on

XPSErrorCode ReportInvalidValue(XPSParser& parser, const Enumeration& enumeration, XPSText text) {
  // The longest list, that of XPSST_StyleSimulations, takes 66 characters: 54 of names and 3 for
  // the space and quotes of each of the four. The lists have to fit, because snprintf returns the
  // length it wanted, and `length` could otherwise pass the end of the buffer.
  std::array<char, 128> possible = {};
  size_t length = 0;
  for (const char* value : enumeration.values) {
    if (value) length += std::snprintf(&possible[length], possible.size() - length, " \"%s\"", value);
  }
  return XPSReportError(parser.job(), kInvalidAttribute, "Invalid value \"%s\" for enum \"%s\". Possible values are%s",
                        text.c_str(), enumeration.name, possible.data());
}

}  // namespace

template <typename Enum>
XPSErrorCode XPSST_EnumParse(XPSParser& parser, XPSText text, Enum& value) {
  static constexpr Enumeration kEnumeration = Describe(Enum());
  for (size_t index = 0; index < kEnumeration.values.size() && kEnumeration.values[index]; ++index) {
    // The match is exact, in case and in white space: "Round" is found, "round" and " Round" are
    // not.
    if (text.view() == kEnumeration.values[index]) {
      value = static_cast<Enum>(index);
      return kOk;
    }
  }
  return ReportInvalidValue(parser, kEnumeration, text);
}

// The template's body is in this file only, so an enumeration without a line here fails to link
// where it is used. A new one needs its Describe overload as well.
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSST_SweepDirection&);
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSST_DashCap&);
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSST_LineCap&);
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSST_LineJoin&);
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSST_TileMode&);
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSST_ClrIntMode&);
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSST_SpreadMethod&);
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSST_FillRule&);
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSST_EdgeMode&);
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSST_StyleSimulations&);
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSST_ViewUnits&);
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSST_MappingMode&);
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSRelST_TargetMode&);
template XPSErrorCode XPSST_EnumParse(XPSParser&, XPSText, XPSDSST_FragmentType&);

XPSErrorCode XPSST_DoubleParse(XPSParser& parser, XPSText text, double& value) {
  return ParseClamped(parser, text, -kUnbounded, kUnbounded, value);
}

XPSErrorCode XPSST_UnitDoubleParse(XPSParser& parser, XPSText text, double& value) {
  // "1.5" gives 1 and "-2" gives 0, both without an error.
  return ParseClamped(parser, text, 0, 1, value);
}

XPSErrorCode XPSST_NonNegDoubleParse(XPSParser& parser, XPSText text, double& value) {
  return ParseClamped(parser, text, 0, kUnbounded, value);
}

XPSErrorCode XPSST_MinOneDoubleParse(XPSParser& parser, XPSText text, double& value) {
  return ParseClamped(parser, text, 1, kUnbounded, value);
}

int32_t XPSParseInteger(std::string_view text) {
  // Beyond int32_t in either sign, yet small enough that ten times it plus a digit fits in
  // int64_t. Once reached, the value stays here however many digits follow, and the final cast
  // saturates it.
  constexpr int64_t kBeyondRange = int64_t{1} << 32;
  text = SkipSpace(text);
  const bool negative = Consume(text, '-');
  // At most one sign is taken, so "-+5" has no digits where they are expected and gives 0.
  if (!negative) Consume(text, '+');
  int64_t value = 0;
  for (size_t i = 0; i < text.size() && IsDigit(text[i]); ++i) {
    value = std::min(value * 10 + (text[i] - '0'), kBeyondRange);
  }
  return SaturateCast<int32_t>(negative ? -value : value);
}

XPSErrorCode XPSST_BidiLevelParse(XPSParser&, XPSText text, int32_t& value) {
  constexpr int32_t kDeepestLevel = 61;
  // "70" gives 61; "-3" and text without digits give 0.
  value = std::clamp(XPSParseInteger(text), 0, kDeepestLevel);
  return kOk;
}

XPSErrorCode XPSST_PositiveIntParse(XPSParser&, XPSText text, int32_t& value) {
  // Zero, negative numbers and text without digits all become 1.
  value = std::max(XPSParseInteger(text), 1);
  return kOk;
}

XPSErrorCode XPSST_BoolParse(XPSParser&, XPSText text, bool& value) {
  // White space around the word is dropped first. Anything else, "True" and "1" included, is false
  // and not an error.
  value = TrimSpace(text) == "true";
  return kOk;
}

bool XPSScanNumbers(std::string_view text, std::span<double> values) {
  for (double& value : values) {
    const std::optional<double> number = XPSScanNumber(text);
    // Numbers read before the failure have already been stored, so `values` is of use as a whole
    // only after a true result.
    if (!number) return false;
    value = *number;
    // In "1 , 2" the rest after the first number is " , 2". Skipping to the comma lets the next
    // line remove the comma itself; otherwise it would remove the space, and the comma would stand
    // in the way of the 2.
    if (SkipSpace(text).starts_with(',')) text = SkipSpace(text);
    if (!text.empty()) text.remove_prefix(1);
  }
  return true;
}

XPSErrorCode XPSParseBoxAttribute(XPSParser&, XPSText text, XPSBox& value) {
  // Left uninitialized, since it is read only after a scan that has filled all four.
  std::array<double, 4> numbers;
  value = XPSScanNumbers(text, numbers) ? XPSBox{numbers[0], numbers[1], numbers[2], numbers[3]} : XPSBox{0, 0, -1, -1};
  return kOk;
}

XPSErrorCode XPSST_StringParse(XPSParser& parser, XPSText text, XPSText& value) {
  return Keep(parser, text, "string", value);
}

// The empty value is XML's own way to say that no language is given.
XPSErrorCode XPSST_LangParse(XPSParser& parser, XPSText text, XPSText& value) {
  if (text.view().empty() || IsLanguageTag(text)) return Keep(parser, text, "NSlang", value);
  return XPSReportError(parser.job(), kInvalidValue, "Invalid xml:lang attribute \"%s\"", text.c_str());
}

XPSErrorCode XPSST_IdParse(XPSParser& parser, XPSText text, XPSText& value) {
  const XPSErrorCode status = CheckIdentifier(parser.pool(), text);
  // CheckIdentifier itself reports nothing, so both of its failures are reported here, each in its
  // own way.
  if (status == kOutOfMemory) return XPSReportOutOfMemory(parser.job());
  if (Failed(status)) return XPSReportError(parser.job(), status, "Invalid xml::id value \"%s\"", text.c_str());
  return Keep(parser, text, "ID", value);
}

XPSErrorCode XPSST_QNameParse(XPSParser& parser, XPSText text, XPSQName& value) {
  std::string_view local = text;
  // A name without a prefix stays in kNone; the default namespace is not applied to it.
  value.ns = XPSNamespace::kNone;
  // The split is at the first colon, so "p:Name" looks up "p" and keeps "Name".
  if (const size_t colon = local.find(':'); colon != std::string_view::npos) {
    value.ns = parser.compatibility().Classify(parser.compatibility().UriOf(local.substr(0, colon)));
    local.remove_prefix(colon + 1);
  }
  return Keep(parser, local, "QName", value.local);
}

XPSErrorCode XPSParseURI(XPSParser& parser, std::string_view text, XPSText& value) {
  text = TrimSpace(text);
  if (HasScheme(text)) {
    value = parser.KeepText(text);
  } else {
    PoolString name(parser.pool());
    // The charge follows the length of the base name, so a short reference against a long base
    // name is accounted for too.
    parser.pool().work().Charge(parser.baseName().size() * cost::kMarkupByte);
    // `name` ends with this block, so its text has to be kept before that. A failed resolution
    // gives a null text, as a failed KeepText does, and both lead to the one report below.
    value = XPSPartNameResolve(parser.baseName(), text, name) ? parser.KeepText(name) : XPSText();
  }
  if (value) return kOk;
  return XPSReportError(parser.job(), kOutOfMemory, "Error allocating absolute path from \"%.*s\" in \"%s\"",
                        SaturateCast<int>(text.size()), text.data(), parser.baseName().c_str());
}

}  // namespace inkcount
