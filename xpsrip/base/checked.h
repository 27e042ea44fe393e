// Arithmetic for numbers that come from a file.
//
// Sizes saturate instead of carrying an overflow flag: kSizeOverflow stays kSizeOverflow through further sums and
// products, no allocation can satisfy it and no buffer is that long, so the check the caller makes anyway catches it.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace inkcount {

inline constexpr size_t kSizeOverflow = std::numeric_limits<size_t>::max();

// A negative number is no size.
template <std::integral Int>
[[nodiscard]] constexpr size_t ToSize(Int value) {
  return std::in_range<size_t>(value) ? static_cast<size_t>(value) : kSizeOverflow;
}

template <std::integral... Ints>
[[nodiscard]] constexpr size_t SizeProduct(Ints... factors) {
  size_t product = 1;
  const bool overflow =
      ((ToSize(factors) == kSizeOverflow || __builtin_mul_overflow(product, ToSize(factors), &product)) || ...);
  return overflow ? kSizeOverflow : product;
}

template <std::integral... Ints>
[[nodiscard]] constexpr size_t SizeSum(Ints... terms) {
  size_t sum = 0;
  const bool overflow = (__builtin_add_overflow(sum, ToSize(terms), &sum) || ...);
  return overflow ? kSizeOverflow : sum;
}

// Truncates towards zero like a cast, but is defined for every value: the nearest limit outside the range, 0 for NaN.
template <std::integral Int, std::floating_point Float>
[[nodiscard]] constexpr Int SaturateCast(Float value) {
  using Limits = std::numeric_limits<Int>;
  if (value >= static_cast<Float>(Limits::max())) return Limits::max();
  if (value > static_cast<Float>(Limits::min())) return static_cast<Int>(value);
  return value <= static_cast<Float>(Limits::min()) ? Limits::min() : Int{0};
}

template <std::integral Int, std::integral From>
[[nodiscard]] constexpr Int SaturateCast(From value) {
  using Limits = std::numeric_limits<Int>;
  if (std::cmp_less(value, Limits::min())) return Limits::min();
  return std::cmp_greater(value, Limits::max()) ? Limits::max() : static_cast<Int>(value);
}

// In these four the divisor is positive and the value has any sign.
template <std::integral Int>
[[nodiscard]] constexpr Int FloorDiv(Int value, std::type_identity_t<Int> divisor) {
  return value / divisor - std::cmp_less(value % divisor, 0);
}

template <std::integral Int>
[[nodiscard]] constexpr Int CeilDiv(Int value, std::type_identity_t<Int> divisor) {
  return value / divisor + (value % divisor > 0);
}

template <std::integral Int>
[[nodiscard]] constexpr Int FloorMod(Int value, std::type_identity_t<Int> divisor) {
  const Int remainder = value % divisor;
  return std::cmp_less(remainder, 0) ? remainder + divisor : remainder;
}

template <std::integral Int>
[[nodiscard]] constexpr Int AlignUp(Int value, std::type_identity_t<Int> multiple) {
  return CeilDiv(value, multiple) * multiple;
}

// floor(value / 255), exact up to 255 * 255, in a form that fits the 16-bit lanes of a vectorised loop.
[[nodiscard]] constexpr uint32_t Div255(uint32_t value) { return (value + 1 + (value >> 8)) >> 8; }

}  // namespace inkcount
