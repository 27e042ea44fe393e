// How much of a pixel a mark takes: its alpha (how strongly it shows) and its shape (how much of the pixel it
// occupies, whatever its opacity). Both run from 0 to 255, and alpha never exceeds shape.
#pragma once

#include <cstdint>

namespace inkcount {

inline constexpr uint8_t kDLXFull = 255;

// The product of two coverages, rounded down. Narrowing before the division lets loops over it use 16-bit lanes.
constexpr uint8_t DLXProduct(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>(static_cast<uint16_t>(a * b) / kDLXFull);
}

// What two coverages cover together.
constexpr uint8_t DLXUnion(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a + b - DLXProduct(a, b)); }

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
