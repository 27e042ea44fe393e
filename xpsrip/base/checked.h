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

// Division by a positive divisor fixed beforehand, as a multiplication: the kept reciprocal, floor(2^63 / divisor) + 1,
// exceeds the true one by at most 1 / 2^63, so a value times it exceeds value / divisor by less than value / 2^63,
// which is below 1 / divisor for any value and divisor of 31 bits: too little to reach the next whole number. Where the
// divisor belongs to a page or a band and the value is a mark's place in it, this spares every mark its divisions.
class FixedDivisor {
 public:
  constexpr explicit FixedDivisor(int32_t divisor)
      : divisor_(divisor), reciprocal_((uint64_t{1} << 63) / static_cast<uint64_t>(divisor) + 1) {}

  constexpr int32_t divisor() const { return divisor_; }

  // floor(value / divisor) and ceil(value / divisor), for a value that is not negative.
  [[nodiscard]] constexpr int32_t Divide(int32_t value) const { return Quotient(static_cast<uint32_t>(value)); }
  [[nodiscard]] constexpr int32_t DivideUp(int32_t value) const {
    return Quotient(static_cast<uint32_t>(value) + static_cast<uint32_t>(divisor_) - 1);
  }

 private:
  // Exact for every value of 32 bits: the error stays below value / 2^63 <= 1 / divisor all the same.
  constexpr int32_t Quotient(uint32_t value) const {
    __extension__ using Wide = unsigned __int128;
    return static_cast<int32_t>(static_cast<Wide>(value) * reciprocal_ >> 63);
  }

  int32_t divisor_;
  uint64_t reciprocal_;
};

// floor(value / 255), exact up to 255 * 255, in a form that fits the 16-bit lanes of a vectorised loop.
[[nodiscard]] constexpr uint32_t Div255(uint32_t value) { return (value + 1 + (value >> 8)) >> 8; }

}  // namespace inkcount
