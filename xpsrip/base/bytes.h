// Views of raw bytes, and loads and stores that depend on neither alignment nor the machine's byte order.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace inkcount {

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

inline Bytes AsBytes(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }
inline std::string_view AsText(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The range that a file's own offset and length describe, if it lies within the bytes.
constexpr std::optional<Bytes> Slice(Bytes bytes, uint64_t offset, uint64_t length) {
  if (offset > bytes.size() || length > bytes.size() - offset) return std::nullopt;
  return bytes.subspan(offset, length);
}

// In the machine's own byte order.
template <typename T>
T LoadUnaligned(const void* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void StoreUnaligned(void* at, const T& value) {
  std::memcpy(at, &value, sizeof value);
}

template <std::integral Int>
constexpr Int LoadBigEndian(const uint8_t* at) {
  uint64_t value = 0;
  for (size_t i = 0; i < sizeof(Int); ++i) value = value << 8 | at[i];
  return static_cast<Int>(value);
}

template <std::integral Int>
constexpr Int LoadLittleEndian(const uint8_t* at) {
  uint64_t value = 0;
  for (size_t i = 0; i < sizeof(Int); ++i) value |= uint64_t{at[i]} << (8 * i);
  return static_cast<Int>(value);
}

}  // namespace inkcount
