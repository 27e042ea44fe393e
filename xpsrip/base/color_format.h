// Pixel format codes. A code is a set of bit fields, so one that has no name here is still a valid ColorFormat:
//
//   bits 0-5    bits per component, minus 1
//   bits 6-12   bits per pixel within one plane, minus 1
//   bit 13      additive (gray, RGB) rather than ink (black, CMY, CMYK)
//   bit 14      interleaved: all components share one plane
//   bits 16-19  components, minus 1
#pragma once

#include <cstdint>

namespace inkcount {

enum class ColorFormat : uint32_t {
  kK1 = 0x0,
  kK2 = 0x41,
  kK4 = 0xC3,
  kK8 = 0x1C7,      // The gray page: eight bits of ink.
  kGray8 = 0x21C7,  // Also the format of alpha planes.
  kTags = 0x10041,  // One plane of 2-bit object tags, although its fields say two components.
  kCMY1 = 0x20000,
  kCMY2 = 0x20041,
  kCMY4 = 0x200C3,
  kCMY8 = 0x201C7,
  kRGB8 = 0x221C7,
  kCMY8i32 = 0x247C7,  // "iN": interleaved in pixels of N bits.
  kRGB8i24 = 0x265C7,
  kRGB8i32 = 0x267C7,  // The colour page.
  kRGB16i48 = 0x26BCF,
  kCMYK1 = 0x30000,
  kCMYK2 = 0x30041,
  kCMYK4 = 0x300C3,
  kCMYK8 = 0x301C7,
  kAdditive4c8 = 0x321C7,
  kCMYK8i32 = 0x347C7,
  kAdditive4c8i32 = 0x367C7,
  kNone = 0xE6FBE,  // Compared as a whole; its fields mean nothing.
};

constexpr int BitsPerComponent(ColorFormat format) { return (static_cast<int>(format) & 0x3F) + 1; }
constexpr int BitsPerPixel(ColorFormat format) { return (static_cast<int>(format) >> 6 & 0x7F) + 1; }
constexpr bool IsAdditive(ColorFormat format) { return static_cast<int>(format) >> 13 & 1; }
constexpr bool IsInterleaved(ColorFormat format) { return static_cast<int>(format) >> 14 & 1; }
constexpr int ComponentCount(ColorFormat format) { return (static_cast<int>(format) >> 16 & 0xF) + 1; }

constexpr int BytesPerComponent(ColorFormat format) { return (BitsPerComponent(format) + 7) / 8; }

constexpr int PlaneCount(ColorFormat format) {
  return IsInterleaved(format) || format == ColorFormat::kTags ? 1 : ComponentCount(format);
}

// A code taken apart, for making one or changing some of its fields.
struct ColorFormatFields {
  int components = 1;
  int bitsPerComponent = 8;
  int bitsPerPixel = 8;
  bool additive = false;
  bool interleaved = false;
};

constexpr ColorFormatFields FieldsOf(ColorFormat format) {
  return {ComponentCount(format), BitsPerComponent(format), BitsPerPixel(format), IsAdditive(format),
          IsInterleaved(format)};
}

constexpr ColorFormat MakeColorFormat(const ColorFormatFields& fields) {
  return static_cast<ColorFormat>(((fields.bitsPerComponent - 1) & 0x3F) | ((fields.bitsPerPixel - 1) & 0x7F) << 6 |
                                  fields.additive << 13 | fields.interleaved << 14 |
                                  ((fields.components - 1) & 0xF) << 16);
}

}  // namespace inkcount
