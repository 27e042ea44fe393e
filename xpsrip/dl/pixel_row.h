// Copying, repeating and rearranging rows of pixels. Source and destination do not overlap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "xpsrip/dl/image.h"

namespace inkcount {

// Copies `bytes` bytes of each of `count` pixels. A source stride of 0 repeats one pixel.
void DLCopyStrided(const uint8_t* source, int sourceStride, uint8_t* destination, int destinationStride, int bytes,
                   int32_t count);

// The few bytes of a short run, such as a stretch of a glyph, cost less stored inline than a call to the library:
// two stores of one size that overlap in the middle. Longer runs are left to the library.
inline void DLCopyFew(uint8_t* destination, const uint8_t* source, size_t bytes) {
  const auto pair = [&](auto size) {
    std::memcpy(destination, source, size);
    std::memcpy(destination + bytes - size, source + bytes - size, size);
  };
  if (bytes > 32) {
    std::memcpy(destination, source, bytes);
  } else if (bytes >= 16) {
    pair(std::integral_constant<size_t, 16>());
  } else if (bytes >= 8) {
    pair(std::integral_constant<size_t, 8>());
  } else if (bytes >= 4) {
    pair(std::integral_constant<size_t, 4>());
  } else if (bytes > 0) {
    destination[0] = source[0];
    destination[bytes / 2] = source[bytes / 2];
    destination[bytes - 1] = source[bytes - 1];
  }
}

inline void DLFillFew(uint8_t* destination, uint8_t value, size_t bytes) {
  const uint64_t word = value * uint64_t{0x0101010101010101};
  const auto store = [&](size_t at, auto size) { std::memcpy(destination + at, &word, size); };
  if (bytes > 32) {
    std::memset(destination, value, bytes);
  } else if (bytes >= 16) {
    store(0, std::integral_constant<size_t, 8>());
    store(8, std::integral_constant<size_t, 8>());
    store(bytes - 16, std::integral_constant<size_t, 8>());
    store(bytes - 8, std::integral_constant<size_t, 8>());
  } else if (bytes >= 8) {
    store(0, std::integral_constant<size_t, 8>());
    store(bytes - 8, std::integral_constant<size_t, 8>());
  } else if (bytes >= 4) {
    store(0, std::integral_constant<size_t, 4>());
    store(bytes - 4, std::integral_constant<size_t, 4>());
  } else if (bytes > 0) {
    destination[0] = destination[bytes / 2] = destination[bytes - 1] = value;
  }
}

// Red, green, blue becomes blue, green, red, followed by a 0 when the destination's pixels have four bytes.
void DLReverseRgb(const uint8_t* source, int sourceStride, uint8_t* destination, int destinationStride, int32_t count);

// Black ink as 32-bit RGB pixels whose fourth byte is 0: from a byte a pixel, and from a row of 1-bit words.
void DLExpandInkBytes(const uint8_t* ink, uint32_t* pixels, int32_t count);
void DLExpandInkBits(const uint32_t* ink, uint32_t* pixels, int32_t count);

// Writes `count` pixels of `pixelBytes` bytes, each the leading bytes of the sample that the stepper has reached.
void DLResample(uint8_t* out, const uint8_t* samples, DLAxisStepper stepper, int count, int pixelBytes);

// Continues the first `period` bytes of a row up to `size` bytes.
void DLRepeatBytes(uint8_t* row, size_t period, size_t size);
// Writes `count` pixels of a row of `width` that repeats without end, from its pixel `first` on.
void DLRepeatPixels(uint8_t* out, const uint8_t* row, int32_t width, int32_t first, int count, size_t pixelBytes);

// These two go down a plane from `top`, over `rows` rows of a few `bytes` each. The first tells how many of them in
// succession equal the top one, itself included; the second makes all of them so.
int DLEqualRows(const uint8_t* top, ptrdiff_t rowBytes, size_t bytes, int rows);
void DLCopyDown(uint8_t* top, ptrdiff_t rowBytes, size_t bytes, int rows);

}  // namespace inkcount
