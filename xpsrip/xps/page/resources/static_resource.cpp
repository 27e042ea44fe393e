/*
 * Takes the key out of a static resource reference and resolves it at once against the scopes that
 * are open.
 */
#include "xpsrip/xps/page/resources/static_resource.h"

#include "xpsrip/base/checked.h"
#include "xpsrip/xps/markup/parser.h"
#include "xpsrip/xps/page/interpreter.h"
#include "xpsrip/xps/page/resources/resource_key.h"

namespace inkcount {

std::optional<std::string_view> XPSParseStaticResource(std::string_view text) {
  constexpr std::string_view kOpening = "{StaticResource";
  if (!text.starts_with(kOpening) || !text.ends_with('}')) return std::nullopt;
  // The opening is 15 characters long, and the closing brace ensures that something is found. In
  // "{StaticResource Ink}", of 20 characters, the key starts at 16 and has 20 - 1 - 16 = 3.
  // Without a blank after the opening the text is no reference; with a blank but no key, the key
  // comes out empty.
  const size_t keyStart = text.find_first_not_of(" \t", kOpening.size());
  if (keyStart == kOpening.size()) return std::nullopt;
  return text.substr(keyStart, text.size() - 1 - keyStart);
}

XPSErrorCode XPSST_RscRefParse(XPSParser& parser, XPSText text, Ref<XPSResource>& resource) {
  const std::optional<std::string_view> key = XPSParseStaticResource(text);
  if (!key) return XPSErrorCode::kIncorrectType;
  XPSJob& job = parser.job();
  // A dictionary holds only valid keys, so the syntax matters only for the message.
  resource = job.interpreter->dictionaries.XPSDictionaryStackLookup(*key);
  if (resource) return XPSErrorCode::kOk;
  // The key is a view into the text, with the brace right behind it, so the messages need its
  // length as an int.
  const int length = SaturateCast<int>(key->size());
  if (!XPSValidateResourceKey(*key)) {
    return XPSReportError(job, XPSErrorCode::kInvalidValue,
                          "Resource reference of the key '%.*s' does not meet required criteria.", length, key->data());
  }
  return XPSReportError(job, XPSErrorCode::kUndefined, "No resource keyed by '%.*s' could be located.", length,
                        key->data());
}

}  // namespace inkcount
