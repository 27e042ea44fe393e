// The syntax of resource keys.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace inkcount {

// Letters and the low line may stand anywhere in a key; digits, marks and modifier letters may not begin it.
enum class XPSKeyCharacterPlace : uint8_t { kNowhere, kAfterFirst, kAnywhere };

// The characters from `first` up to the first of the next run.
struct XPSKeyCharacterRun {
  char32_t first;
  XPSKeyCharacterPlace place;
};

// In order, from character 0. Written at build time by tablegen/resource_key_table.cpp.
extern const std::span<const XPSKeyCharacterRun> kXPSKeyCharacterRuns;

// `key` is UTF-8.
bool XPSValidateResourceKey(std::string_view key);

}  // namespace inkcount
