// Source positions in 32.32 fixed point. Stepping by exact additions makes the sample under a device pixel independent
// of the cell, band or row that happens to convert it.
#pragma once

#include <cstdint>

namespace inkcount {

// The whole part is the floor of the value, and a "unit" is 2^-32 of a source pixel.
using IMGFixed = int64_t;

// Holds the product of two IMGFixed values, or a position any number of steps away, without overflow.
__extension__ typedef __int128 IMGWide;

inline constexpr int kIMGFractionBits = 32;
inline constexpr IMGFixed kIMGFixedOne = IMGFixed{1} << kIMGFractionBits;

constexpr int32_t IMGFixWhole(IMGFixed value) { return static_cast<int32_t>(value >> kIMGFractionBits); }

// Truncates toward zero. Values beyond +-2^29 saturate, so that the sum of a few positions cannot overflow.
IMGFixed IMGFixFromDouble(double value);

// The product as a 64.64 value.
constexpr IMGWide IMGFixMul(IMGFixed a, IMGFixed b) { return IMGWide{a} * b; }

// The step that carries a position from `start` to `end` in `count` (at least 1) steps. What the division leaves over
// is spread by moving `start` within its source pixel; the last sample never lies beyond the source pixel of `end`.
IMGFixed IMGFixStep(IMGFixed& start, IMGFixed end, int32_t count);

// The double next to `x` in the direction of `y`; an infinite `x` stays as it is.
double IMGNextAfter(double x, double y);

}  // namespace inkcount
