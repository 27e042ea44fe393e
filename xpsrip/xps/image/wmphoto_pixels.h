// The pixel layouts of JPEG XR, and their reduction to 8-bit samples.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inkcount {

enum class XPSWMPhotoSample : uint8_t {
  kOneBit,  // a set bit is white
  kUnsigned8,
  kUnsigned16,
  kFixed16,  // 13 fraction bits
  kHalf,
  kFixed32,  // 24 fraction bits
  kFloat,
  // These pack a whole RGB pixel into one word.
  kPacked555,
  kPacked565,
  kPacked101010,
  kSharedExponent,
};

// A pixel as the codec writes it: the colour channels, then alpha or padding. Plain bytes, for it crosses the pipe
// from the decoding process.
struct XPSWMPhotoLayout {
  XPSWMPhotoSample sample;
  uint8_t channels;  // without alpha
  uint8_t bitsPerPixel;
  uint8_t hasAlpha;
  uint8_t premultiplied;
  uint8_t blueFirst;

  // Whether the channels fit the pixel, so that XPSWMPhotoConvertRow stays inside its row.
  bool IsValid() const;
  bool IsExtendedRange() const;
  size_t RowBytes(size_t width) const { return (width * bitsPerPixel + 7) / 8; }
};

// Writes the first `components` channels of each pixel to `colors`, and straight alpha, if there is any, to `alphas`.
// One-bit rows stay packed, with a set bit dark.
void XPSWMPhotoConvertRow(const XPSWMPhotoLayout& layout, const uint8_t* pixels, size_t width, int components,
                          uint8_t* colors, uint8_t* alphas);

}  // namespace inkcount
