// 24.8 fixed point, the precision at which geometry meets the pixel grid.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "xpsrip/base/checked.h"

namespace inkcount {

// A device coordinate times 256.
using PDIFix = int32_t;

inline constexpr int kFixShift = 8;
inline constexpr PDIFix kFixOne = 1 << kFixShift;
inline constexpr PDIFix kFixHalf = kFixOne / 2;

// Flattening and the fast fill work more finely, in 18.14.
inline constexpr int kFineFixShift = 14;
inline constexpr int64_t kFineFixOne = 1 << kFineFixShift;

// Rounds halves away from zero and saturates; NaN gives 0.
inline PDIFix PDIFloatToFix(double value) {
  const double scaled = value * kFixOne;
  if (std::abs(scaled) < std::numeric_limits<PDIFix>::max()) {
    return static_cast<PDIFix>(scaled + std::copysign(0.5, scaled));
  }
  if (std::isnan(scaled)) return 0;
  return scaled > 0 ? std::numeric_limits<PDIFix>::max() : std::numeric_limits<PDIFix>::min();
}

constexpr float PDIFixToFloat(PDIFix value) { return static_cast<float>(value) / kFixOne; }

// The pixel that holds the coordinate.
constexpr int32_t PDIFixFloor(PDIFix value) { return value >> kFixShift; }

// The first pixel whose centre lies beyond the coordinate.
constexpr int32_t PDIFixRound(PDIFix value) { return static_cast<int32_t>((int64_t{value} + kFixHalf) >> kFixShift); }

// A product that keeps all its bits, and its quotient, which is truncated and saturates. The divisor must not be 0.
constexpr int64_t PDIMulWide(int32_t a, int32_t b) { return int64_t{a} * b; }
constexpr int32_t PDIDivWide(int64_t product, int32_t divisor) { return SaturateCast<int32_t>(product / divisor); }

// Gives `magnitude` the sign of a product, saturating.
constexpr PDIFix PDIFixWithSignOf(int64_t magnitude, PDIFix a, PDIFix b) {
  const auto bounded = static_cast<PDIFix>(std::min<int64_t>(magnitude, std::numeric_limits<PDIFix>::max()));
  return (a < 0) != (b < 0) ? -bounded : bounded;
}

// Rounds to nearest, halves away from zero.
inline PDIFix PDIFixMul(PDIFix a, PDIFix b) {
  return PDIFixWithSignOf((std::abs(PDIMulWide(a, b)) + kFixHalf) >> kFixShift, a, b);
}

// Rounds to nearest, halves toward zero. The divisor must not be 0.
inline PDIFix PDIFixDiv(PDIFix a, PDIFix b) {
  const int64_t divisor = std::abs(int64_t{b});
  return PDIFixWithSignOf((std::abs(int64_t{a}) * kFixOne + (divisor - 1) / 2) / divisor, a, b);
}

// Spreads `step` carries evenly over every `period` steps, where step <= period.
struct PDIDDA {
  int32_t accumulator = 0;
  int32_t period = 0;
  int32_t step = 0;

  // Tells whether this step carries.
  constexpr bool PDIDDAStep() {
    accumulator -= step;
    if (accumulator > 0) return false;
    accumulator += period;
    return true;
  }
};

}  // namespace inkcount
