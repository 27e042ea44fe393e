// Sizes, bytes and callbacks. The player stands where an operating system would, below the RIP, and borrows nothing
// from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>

namespace inkcount::gdi {

using Bytes = std::span<const uint8_t>;

template <typename Signature>
using Callback = const std::function<Signature>&;

// A factor that is negative, or a product that overflows, gives a size that nothing has.
template <typename... Ints>
size_t SizeProduct(Ints... factors) {
  size_t product = 1;
  return (__builtin_mul_overflow(product, factors, &product) || ...) ? SIZE_MAX : product;
}

// How many units hold `count`.
template <typename Int>
Int UnitsFor(Int count, int unit) {
  return count / unit + (count % unit != 0);
}

inline int32_t FloorMod(int32_t value, int32_t divisor) {
  return value % divisor + (value % divisor < 0 ? divisor : 0);
}

// The nearest limit for what is out of range; the lower one for NaN.
template <typename Int>
Int SaturateCast(double value) {
  using Limits = std::numeric_limits<Int>;
  return value >= Limits::max() ? Limits::max() : value > Limits::min() ? static_cast<Int>(value) : Limits::min();
}

inline std::optional<Bytes> Slice(Bytes bytes, size_t offset, size_t length) {
  return offset <= bytes.size() && length <= bytes.size() - offset ? std::optional(bytes.subspan(offset, length))
                                                                   : std::nullopt;
}

template <typename T>
T LoadUnaligned(const uint8_t* at) {
  T value;
  return *static_cast<T*>(std::memcpy(&value, at, sizeof value));
}

}  // namespace inkcount::gdi
