// How much of a pixel a mark takes: its alpha (how strongly it shows) and its shape (how much of the pixel it
// occupies, whatever its opacity). Both run from 0 to 255, and alpha never exceeds shape.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace inkcount {

inline constexpr uint8_t kDLXFull = 255;

// The product of two coverages, rounded down. Narrowing before the division lets loops over it use 16-bit lanes.
constexpr uint8_t DLXProduct(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>(static_cast<uint16_t>(a * b) / kDLXFull);
}

// What two coverages cover together.
constexpr uint8_t DLXUnion(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + b - DLXProduct(a, b)); }

// How many levels from the start of the row equal its first.
inline int DLXEqualRun(const uint8_t* row, int count) {
  const uint64_t repeated = row[0] * uint64_t{0x0101010101010101};
  const auto differing = [&](int at) {
    uint64_t word;
    std::memcpy(&word, row + at, sizeof word);
    return word ^ repeated;
  };
  int length = 0;
  while (length + 32 <= count &&
         (differing(length) | differing(length + 8) | differing(length + 16) | differing(length + 24)) == 0) {
    length += 32;
  }
  static_assert(std::endian::native == std::endian::little);
  for (; length + 8 <= count; length += 8) {
    if (const uint64_t bits = differing(length)) return length + std::countr_zero(bits) / 8;
  }
  while (length < count && row[length] == row[0]) ++length;
  return length;
}

inline bool DLXAllZero(const uint8_t* row, int count) { return row[0] == 0 && DLXEqualRun(row, count) == count; }

// The levels of a run of pixels: one for each pixel in `row`, or `constant` for all of them.
struct DLXLevels {
  const uint8_t* row = nullptr;
  uint8_t constant = kDLXFull;

  uint8_t operator[](int i) const { return row ? row[i] : constant; }
  bool isFull() const { return !row && constant == kDLXFull; }
};

struct DLXCoverage {
  DLXLevels alpha;
  DLXLevels shape;
};

}  // namespace inkcount
