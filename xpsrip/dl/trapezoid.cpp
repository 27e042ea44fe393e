#include "xpsrip/dl/trapezoid.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "xpsrip/base/checked.h"
#include "xpsrip/base/vectorize.h"

namespace inkcount {
namespace {

// The set bits among `count` bits of a stream from bit `first`, below 8, of its first byte on. Whole words of the
// stream are counted at once: a band of a gradient is tens of bytes. Its callers are cloned and inline it.
int64_t CountSteps(const uint8_t* steps, uint32_t first, int64_t count) {
  if (!steps || count == 0) return 0;
  int64_t end = first + count;
  int64_t total = -std::popcount(*steps & ((1u << first) - 1));
  for (; end >= 64; end -= 64, steps += 8) {
    uint64_t word;
    std::memcpy(&word, steps, sizeof word);
    total += std::popcount(word);
  }
  for (; end >= 8; end -= 8) total += std::popcount(*steps++);
  return end > 0 ? total + std::popcount(*steps & ((1u << end) - 1)) : total;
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
