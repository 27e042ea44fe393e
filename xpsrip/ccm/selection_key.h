// The key by which a context finds its rendering record and its device record.
#pragma once

#include <array>
#include <cstdint>

namespace inkcount {

// Nine fields are sets with one bit per value, so that a record can serve several values at once; three hold numbers.
class ColorSelectionKey {
 public:
  enum class Field {
    kObjectClass,
    kObjectType,
    kObjectGroup,
    kMediaClass,
    kResolutionX,
    kResolutionY,
    kBitsPerColorant,
    kEngineType,
    kOutputModel,
    kSourceId,
    kComparisonId,
    kBlendId,
  };
  using Bits = std::array<uint8_t, 23>;

  // Adds a value to a set field. The field's highest value means all values, 0 none, and one out of range the default.
  constexpr ColorSelectionKey& Add(Field field, uint32_t value) {
    const Layout& layout = kLayouts[static_cast<int>(field)];
    if (value == layout.width) return AddAll(field);
    if (value != 0) SetBit(layout.firstBit + (value < layout.width ? value : layout.fallback) - 1);
    return *this;
  }
  constexpr ColorSelectionKey& AddAll(Field field) {
    const Layout& layout = kLayouts[static_cast<int>(field)];
    for (uint32_t bit = 0; bit < layout.width; ++bit) SetBit(layout.firstBit + bit);
    return *this;
  }
  // Fills an empty id field; a number that does not fit leaves it empty.
  constexpr ColorSelectionKey& SetId(Field field, uint32_t id) {
    const Layout& layout = kLayouts[static_cast<int>(field)];
    if (id >> layout.width) return *this;
    for (uint32_t bit = 0; bit < layout.width; ++bit) {
      if (id >> bit & 1) SetBit(layout.firstBit + bit);
    }
    return *this;
  }

  constexpr const Bits& bits() const { return bits_; }
  constexpr bool operator==(const ColorSelectionKey&) const = default;

 private:
  struct Layout {
    uint32_t firstBit, width, fallback;
  };
  static constexpr Layout kLayouts[] = {
      {0, 7, 2},     // kObjectClass
      {7, 11, 4},    // kObjectType
      {18, 3, 2},    // kObjectGroup
      {21, 6, 1},    // kMediaClass
      {92, 12, 7},   // kResolutionX
      {104, 12, 7},  // kResolutionY
      {27, 65, 8},   // kBitsPerColorant
      {116, 6, 6},   // kEngineType
      {122, 8, 2},   // kOutputModel
      {130, 16, 0},  // kSourceId
      {146, 16, 0},  // kComparisonId
      {162, 16, 0},  // kBlendId
  };

  constexpr void SetBit(uint32_t bit) { bits_[bit / 8] |= static_cast<uint8_t>(1 << bit % 8); }

  Bits bits_{};
};

enum class ColorKeyMode {
  kSameSets = 1,  // the set fields are equal
  kCovered = 2,   // every value in the request's sets is in the candidate's
  kExact = 3,     // all fields are equal
  kCoveredSameIds = 4,
};

bool ColorKeyMatch(const ColorSelectionKey& request, const ColorSelectionKey& candidate, ColorKeyMode mode);

}  // namespace inkcount
