/*
 * Turns the text of a colour attribute into a colour record, with an alpha, components and the
 * space they are in. XPSParseColor finds where the colour starts and picks one of three readers by
 * its prefix. Each reader fills a Numbers, alpha first where there is one, and hands it to Store,
 * which splits the alpha off and writes the record. A context colour also enters its profile's URI
 * in the pool of the job's colour manager, so that manager has to exist before such a colour is
 * parsed.
 */
#include "xpsrip/xps/page/color/parse_color.h"

#include <algorithm>
#include <array>
#include <optional>

#include "xpsrip/base/ascii.h"
#include "xpsrip/xps/core/number.h"
#include "xpsrip/xps/markup/parser.h"
#include "xpsrip/xps/markup/value_parsers.h"
#include "xpsrip/xps/opc/relationships.h"
#include "xpsrip/xps/page/color/color_manager.h"
#include "xpsrip/xps/page/color/page_colors.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

constexpr std::string_view kScRgbPrefix = "sc#";
constexpr std::string_view kContextColorPrefix = "ContextColor";

// Alpha, where there is one, and then the components.
struct Numbers {
  // One more than the channel limit, so that a colour with the most channels still has room for
  // its alpha.
  std::array<float, 1 + kMaxColorChannels> values = {};
  int count = 0;
};

bool StartsWithDigit(std::string_view text) { return !text.empty() && IsDigit(text.front()); }

// Colours have a number syntax of their own: single precision, and normally no exponent. WPF writes
// one for the darkest values all the same.
std::optional<float> ParseComponent(std::string_view& text) {
  // Compared with what is left after the digits: if nothing was consumed, there was no number.
  // ".5" gives 0.5, while "5." is refused because a digit has to follow the point.
  const size_t length = text.size();
  std::string_view whole = text;
  const bool negative = !Consume(text, '+') && Consume(text, '-');
  float value = 0;
  for (; StartsWithDigit(text); text.remove_prefix(1)) value = value * 10 + static_cast<float>(text.front() - '0');
  if (Consume(text, '.')) {
    if (!StartsWithDigit(text)) return std::nullopt;
    for (float scale = 0.1f; StartsWithDigit(text); text.remove_prefix(1), scale *= 0.1f) {
      value += static_cast<float>(text.front() - '0') * scale;
    }
  }
  if (text.size() == length) return std::nullopt;
  // With an exponent the value so far is dropped and the number is scanned again from its sign,
  // which is why `whole` was kept. For "2.5e-3" the loops above stop at the "e" with 2.5.
  if (!StartsWithIgnoringCase(text, "e")) return negative ? -value : value;
  const std::optional<double> scaled = XPSScanNumber(whole);
  text = whole;
  return scaled ? std::optional(static_cast<float>(*scaled)) : std::nullopt;
}

// Commas are optional and one may trail, so "1 2" and "1,2," both give two numbers, but "1,,2"
// fails. Empty text succeeds with a count of 0, so callers have to check the count. Reading also
// ends once the array is full.
XPSErrorCode XPSParseColorComponents(std::string_view text, float lower, float upper, Numbers& numbers) {
  while (!text.empty() && std::cmp_less(numbers.count, numbers.values.size())) {
    text = SkipSpace(text);
    const std::optional<float> value = ParseComponent(text);
    if (!value) return kInvalidValue;
    // Values out of range are clamped, not refused.
    numbers.values[numbers.count++] = std::clamp(*value, lower, upper);
    text = SkipSpace(text);
    Consume(text, ',');
  }
  return kOk;
}

// The last `components` of the numbers are the colour's; one more ahead of them is its alpha.
XPSErrorCode Store(const Numbers& numbers, int components, RMColorSpaceId id, int32_t profile, RMColorSpec& color) {
  // Also serves as the offset of the first component. With 4 numbers for 3 components, values[0]
  // is the alpha and the copy starts at values[1]; with 3 the alpha is 1 and the copy starts at
  // values[0].
  const bool hasAlpha = numbers.count > components;
  // Clamped here as well because scRGB numbers may lie between -8 and 8: an alpha of 2 becomes 1.
  color.alpha = hasAlpha ? std::clamp(numbers.values[0], 0.0f, 1.0f) : 1;
  std::copy_n(numbers.values.begin() + hasAlpha, components, color.components.begin());
  color.profileRef = profile;
  const RMStatus status = RMColorSpecSet(color, id, nullptr, color.spaceType);
  color.count = components;
  return XPSMapRMError(status);
}

XPSErrorCode ParseHex(std::string_view text, RMColorSpec& color) {
  // Counts the leading hexadecimal digits only; text after them is not looked at.
  const auto digits =
      std::find_if(text.begin(), text.end(), [](char c) { return HexDigitValue(c) < 0; }) - text.begin();
  if (digits != 6 && digits != 8) return kIncorrectType;
  Numbers numbers;
  for (int i = 0; i < digits; i += 2) {
    // Two digits make one value from 0 to 1. "80FF0000" gives 128 / 255, about 0.502, as alpha,
    // then 1, 0, 0.
    numbers.values[numbers.count++] =
        static_cast<float>((HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1])) / 255.0);
  }
  return Store(numbers, 3, RMColorSpaceId::kSRGB, RMColorSpec::kSRGBSyntax, color);
}

XPSErrorCode ParseScRgb(std::string_view text, RMColorSpec& color) {
  constexpr float kBound = 8;
  Numbers numbers;
  RETURN_IF_FAILED(XPSParseColorComponents(text, -kBound, kBound, numbers));
  if (numbers.count != 3 && numbers.count != 4) return kInvalidValue;
  return Store(numbers, 3, RMColorSpaceId::kScRGB, RMColorSpec::kScRGBSyntax, color);
}

XPSErrorCode ParseContextColor(XPSParser& parser, std::string_view text, RMColorSpec& color) {
  text = SkipSpace(text);
  // Without a space the whole text is the reference, which leaves no numbers and so ends in
  // kInvalidValue below.
  const std::string_view reference = text.substr(0, text.find(' '));
  XPSText uri;
  RETURN_IF_FAILED(XPSParseURI(parser, reference, uri));
  if (XPSRelationshipSet* relationships = parser.relationships()) {
    const XPSErrorCode found = XPSRelationshipFind(*relationships, XPSRelationshipType::kRequiredResource, uri);
    // A missing relationship is only noted; the colour is parsed all the same.
    if (Failed(found)) {
      XPSNoteError(parser.job(), found, "Profile URI \"%s\" missing required resource relationship in \"%s\"",
                   uri.c_str(), parser.baseName().c_str());
    }
  }
  int32_t profile = XPSURIPool::kNone;
  RETURN_IF_FAILED(parser.job().xpsCM->uriPool().Intern(uri, profile));

  Numbers numbers;
  RETURN_IF_FAILED(XPSParseColorComponents(text.substr(reference.size()), 0, 1, numbers));
  // The first number is always the alpha here, so the profile's channel count need not be known:
  // "1,0.2,0.4" is alpha 1 and two components.
  if (numbers.count == 0) return kInvalidValue;
  return Store(numbers, numbers.count - 1, RMColorSpaceId::kProfile, profile, color);
}

}  // namespace

XPSErrorCode XPSParseColor(XPSParser& parser, std::string_view text, RMColorSpec& color) {
  if (!RMIsRole(color.spaceType)) color.spaceType = RMRole::kSource;
  // Skips anything ahead of the colour, such as spaces. "ContextColor" needs no test of its own,
  // since its "C" is a hexadecimal digit and stops the loop.
  while (!text.empty() && text.front() != '#' && text.front() != 's' && HexDigitValue(text.front()) < 0) {
    text.remove_prefix(1);
  }
  if (Consume(text, '#')) return ParseHex(text, color);
  if (text.starts_with(kScRgbPrefix)) return ParseScRgb(text.substr(kScRgbPrefix.size()), color);
  if (text.starts_with(kContextColorPrefix)) {
    return ParseContextColor(parser, text.substr(kContextColorPrefix.size()), color);
  }
  return kIncorrectType;
}

}  // namespace inkcount
