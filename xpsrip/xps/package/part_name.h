// Part names: how they are compared, hashed and resolved, and how the pieces of a part are named.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "xpsrip/base/ascii.h"
#include "xpsrip/pm/hash_map.h"
#include "xpsrip/pm/string.h"

namespace inkcount {

// "<part>/[<number>].piece", or "<part>/[<number>].last.piece" for the final one, in any letter case.
struct XPSPieceName {
  static constexpr uint32_t kTooLarge = INT32_MAX;  // Stands for itself and every larger number.

  std::string_view part;
  uint32_t number = 0;
  bool last = false;
};

std::optional<XPSPieceName> XPSParsePieceName(std::string_view name);

// The CRC-32 of the upper-cased name. A piece hashes like the part that it belongs to.
uint32_t XPSPartNameHash(std::string_view name);

// A view that compares without regard to the case of ASCII letters.
struct XPSNameKey {
  std::string_view name;

  friend bool operator==(XPSNameKey a, XPSNameKey b) { return EqualsIgnoringCase(a.name, b.name); }

  struct Hash {
    uint32_t operator()(XPSNameKey key) const { return XPSPartNameHash(key.name); }
  };
};

// A map by name. Each key looks at text that its value owns, which stays in place when entries move.
template <typename Value>
using XPSNameMap = PoolHashMap<XPSNameKey, Value, XPSNameKey::Hash>;

// Appends `text` with its blanks and non-ASCII bytes percent-encoded. Producers write these either way, and not always
// the same way in the archive and in the markup, so every name goes through here. False when memory runs out.
[[nodiscard]] bool XPSPartNameAppend(std::string_view text, PoolString& name);

// The name of the part that `reference` means when it stands in the part `baseName`. References in a relationship part
// start from the folder of its source. False when memory runs out or an absolute reference climbs above the root.
[[nodiscard]] bool XPSPartNameResolve(std::string_view baseName, std::string_view reference, PoolString& name);

}  // namespace inkcount
