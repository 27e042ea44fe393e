/*
 * Checks a resource key character by character against a sorted table of runs.
 */
#include "xpsrip/xps/page/resources/resource_key.h"

#include <algorithm>
#include <optional>

#include "xpsrip/base/utf8.h"

namespace inkcount {
namespace {

XPSKeyCharacterPlace PlaceOf(char32_t character) {
  const auto beginsLater = [](char32_t c, const XPSKeyCharacterRun& run) { return c < run.first; };
  // The character belongs to the run before the first that begins later; there is one, since the
  // table starts at character 0.
  return std::upper_bound(kXPSKeyCharacterRuns.begin(), kXPSKeyCharacterRuns.end(), character, beginsLater)[-1].place;
}

}  // namespace

bool XPSValidateResourceKey(std::string_view key) {
  XPSKeyCharacterPlace needed = XPSKeyCharacterPlace::kAnywhere;
  do {
    const std::optional<char32_t> character = Utf8NextChar(key);
    // The enumerators rise with freedom: a digit, kAfterFirst, is less than kAnywhere and fails in
    // first place, but passes later on.
    if (!character || PlaceOf(*character) < needed) return false;
    needed = XPSKeyCharacterPlace::kAfterFirst;
  } while (!key.empty());
  return true;
}

}  // namespace inkcount
