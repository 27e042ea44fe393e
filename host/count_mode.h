// How a page is counted: the four counting options folded into one number.
#pragma once

#include <cstdint>

#include "host/options.h"

namespace inkcount {

// Each family has three modes in a row: save off, on and maximum.
enum class CountMode : int32_t {
  kNone = 0,
  kMono = 1,
  kMonoTagged = 4,
  kMonoAlias = 7,  // No option selects these two; they count like the two before.
  kMonoTaggedAlias = 10,
  kColor = 13,
  kColorBlackOption = 16,
  kColorTagged = 19,
  kLast = 21,
};

constexpr CountMode WithSaveMode(CountMode family, SaveMode save) {
  const bool saves = save == SaveMode::kOn || save == SaveMode::kMax;
  return static_cast<CountMode>(static_cast<int32_t>(family) + (saves ? static_cast<int32_t>(save) : 0));
}

constexpr bool Counts(CountMode mode) { return mode >= CountMode::kMono && mode <= CountMode::kLast; }

// These need a mode that counts.
constexpr SaveMode SaveModeOf(CountMode mode) { return static_cast<SaveMode>((static_cast<int32_t>(mode) - 1) % 3); }
constexpr CountMode FamilyOf(CountMode mode) {
  return static_cast<CountMode>(static_cast<int32_t>(mode) - static_cast<int32_t>(SaveModeOf(mode)));
}
constexpr bool IsMono(CountMode mode) { return mode < CountMode::kColor; }
constexpr bool UsesObjectTags(CountMode mode) {
  const CountMode family = FamilyOf(mode);
  return family == CountMode::kMonoTagged || family == CountMode::kMonoTaggedAlias || family == CountMode::kColorTagged;
}

constexpr CountMode SelectCountMode(ColorMode color, ObjectMode object, SaveMode save, BlackOption black) {
  using enum CountMode;
  if (color == ColorMode::kColor && black == BlackOption::kOn) return WithSaveMode(kColorBlackOption, save);
  if (object != ObjectMode::kNone && object != ObjectMode::kPtg) return kNone;
  const bool tagged = object == ObjectMode::kPtg;
  if (color == ColorMode::kMono) return WithSaveMode(tagged ? kMonoTagged : kMono, save);
  if (color == ColorMode::kColor) return WithSaveMode(tagged ? kColorTagged : kColor, save);
  return kNone;
}

}  // namespace inkcount
