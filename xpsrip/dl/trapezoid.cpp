#include "xpsrip/dl/trapezoid.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "xpsrip/base/checked.h"
#include "xpsrip/base/vectorize.h"

namespace inkcount {
namespace {

// The set bits among `count` bits of a stream from bit `first`, below 8, of its first byte on: those of the bytes that
// hold them, less those of the first byte below `first` and of the last byte past the count. The bytes are counted a
// word at a time, and those past the last whole word in one word that ends on the last byte, shifted clear of the bytes
// already counted: a band of a gradient is tens of bytes, a part of one a handful. The cloned callers inline it.
int64_t CountSteps(const uint8_t* steps, uint32_t first, int64_t count) {
  if (!steps || count == 0) return 0;
  const int64_t end = first + count;
  const int64_t bytes = (end + 7) >> 3;
  const uint32_t past = (0xFFu << (((end - 1) & 7) + 1)) & 0xFF;
  int64_t total = -std::popcount(steps[0] & ((1u << first) - 1)) - std::popcount(steps[bytes - 1] & past);
  if (bytes < 4) {
    for (int64_t i = 0; i < bytes; ++i) total += std::popcount(steps[i]);
    return total;
  }
  if (bytes < 8) {
    uint32_t low, high;
    std::memcpy(&low, steps, sizeof low);
    std::memcpy(&high, steps + bytes - 4, sizeof high);
    return total + std::popcount(low) + std::popcount(uint64_t{high} >> 8 * (8 - bytes));
  }
  uint64_t word;
  int64_t done = 0;
  for (; done + 8 <= bytes; done += 8) {
    std::memcpy(&word, steps + done, sizeof word);
    total += std::popcount(word);
  }
  if (done == bytes) return total;
  std::memcpy(&word, steps + bytes - 8, sizeof word);
  return total + std::popcount(word >> 8 * (8 - (bytes - done)));
}

// Where an edge lies `rows` rows below the trapezoid's first.
int32_t EdgeAfter(int32_t y, int32_t x, int32_t delta, const uint8_t* steps, int64_t rows) {
  return SaturateCast<int32_t>(x + rows * delta + CountSteps(steps, y & 7, rows));
}

}  // namespace

INKCOUNT_VECTOR_CLONES DLTrapezoid DLTrapezoid::Slice(int32_t top, int32_t bottom) const {
  const int32_t first = std::max(y, top);
  const int32_t last = std::min(lastRow(), bottom);
  if (rows < 1 || first > last) return {};

  const int64_t skipped = int64_t{first} - y;
  const int32_t skippedBytes = (first >> 3) - (y >> 3);
  return {first,
          EdgeAfter(y, xl, dxl, leftSteps, skipped),
          EdgeAfter(y, xr, dxr, rightSteps, skipped),
          last - first + 1,
          dxl,
          dxr,
          leftSteps ? leftSteps + skippedBytes : nullptr,
          rightSteps ? rightSteps + skippedBytes : nullptr};
}

// The streams are a few bytes each, fewer than a call to compare them would cost.
bool DLTrapezoid::SameSteps() const {
  for (size_t i = 0, bytes = stepBytes(); i < bytes; ++i) {
    if (leftSteps[i] != rightSteps[i]) return false;
  }
  return true;
}

// An edge never turns back, so its extremes lie on the first and the last row.
INKCOUNT_VECTOR_CLONES PixelBox DLTrapezoid::Bounds() const {
  if (rows < 1) return {};
  return {dxl < 0 ? EdgeAfter(y, xl, dxl, leftSteps, rows - 1) : xl, y,
          dxr < 0 ? xr : EdgeAfter(y, xr, dxr, rightSteps, rows - 1), lastRow()};
}

}  // namespace inkcount
