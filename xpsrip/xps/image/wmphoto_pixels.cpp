// Reduces JPEG XR pixels to 8-bit samples. Extended-range values are clamped to [0, 1] and stay linear; the colour
// set-up treats them as scRGB.
#include "xpsrip/xps/image/wmphoto_pixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "xpsrip/base/bytes.h"
#include "xpsrip/xps/image/samples.h"

namespace inkcount {
namespace {

using RGB = std::array<uint8_t, 3>;

// NaN fails the comparison and gives 0, as zero and negative values do. The cast truncates rather
// than rounds, so 0.5 becomes 127, and any value from 1.0 up becomes 255.
uint8_t UnitTo8(double value) { return value > 0 ? static_cast<uint8_t>(std::min(value, 1.0) * 255) : 0; }

uint8_t ByteTo8(uint8_t sample) { return sample; }
uint8_t XPSWMPhotoFloatTo8(float sample) { return UnitTo8(sample); }
// 1.0 is stored as 8192, so 4096 gives 0.5 and comes out as 127.
uint8_t XPSWMPhotoFixed13To8(int16_t sample) { return UnitTo8(sample * 0x1p-13); }
uint8_t XPSWMPhotoFixed24To8(int32_t sample) { return UnitTo8(sample * 0x1p-24); }

uint8_t XPSWMPhotoHalfTo8(uint16_t sample) {
  constexpr uint16_t kOne = 0x3C00;
  constexpr uint16_t kInfinity = 0x7C00;  // NaNs and all negative values lie above it
  // Handled apart because the exponent arithmetic below holds for positive finite values. What
  // remains is below 1: 0x3800 has exponent 14 and no fraction bits, so it becomes 1024 * 2^-11 =
  // 0.5, then 127.
  if (sample >= kOne) return sample <= kInfinity ? 255 : 0;
  // Subnormals get a leading 1 that they do not have, but come out as 0 either way.
  return UnitTo8(std::ldexp(0x400 | (sample & 0x3FF), (sample >> 10) - 25));
}

// Repeats the high bits in the low ones, so that the largest value becomes 255.
template <int Bits>
uint8_t Widen(unsigned word) {
  // The mask lets callers pass the shifted word with higher fields still in it. With five bits, 31
  // becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132. The second shift needs Bits to be at least
  // 4.
  const unsigned value = word & ((1u << Bits) - 1);
  return static_cast<uint8_t>(value << (8 - Bits) | value >> (2 * Bits - 8));
}

RGB Unpack555(uint16_t pixel) { return {Widen<5>(pixel >> 10), Widen<5>(pixel >> 5), Widen<5>(pixel)}; }
RGB Unpack565(uint16_t pixel) { return {Widen<5>(pixel >> 11), Widen<6>(pixel >> 5), Widen<5>(pixel)}; }
RGB Unpack101010(uint32_t pixel) {
  // Each shift drops the two low bits of a 10-bit field, and the cast cuts off the fields above
  // it, so 1023 becomes 255.
  return {static_cast<uint8_t>(pixel >> 22), static_cast<uint8_t>(pixel >> 12), static_cast<uint8_t>(pixel >> 2)};
}

RGB XPSWMPhotoRGBETo8(std::array<uint8_t, 4> pixel) {
  // The three mantissas share the exponent in the fourth byte, and an exponent of 0 means black.
  // With exponent 129 the scale is 2^-7, so a mantissa of 128 gives 1.0 and 255.
  const double scale = pixel[3] == 0 ? 0 : std::ldexp(1.0, pixel[3] - 128 - 8);
  return {UnitTo8(pixel[0] * scale), UnitTo8(pixel[1] * scale), UnitTo8(pixel[2] * scale)};
}

// One row's conversion. The layout is borrowed for the length of the call, and alphas is written
// only when the layout has alpha.
struct Row {
  const XPSWMPhotoLayout& layout;
  const uint8_t* pixels;
  size_t width;
  int components;
  uint8_t* colors;
  uint8_t* alphas;
};

template <typename T, uint8_t (*To8)(T)>
void ConvertSamples(Row row) {
  // The step from pixel to pixel is the full pixel size, not the sum of the samples, so padding is
  // passed over.
  const size_t pixelBytes = row.layout.bitsPerPixel / 8;
  const auto convertChannel = [&](int channel, uint8_t* out, size_t outStep) {
    const uint8_t* in = row.pixels + channel * sizeof(T);
    for (size_t x = 0; x < row.width; ++x) out[x * outStep] = To8(LoadUnaligned<T>(in + x * pixelBytes));
  };
  for (int k = 0; k < row.components; ++k) {
    // Output runs red first, so with three components and blueFirst, k = 0 reads channel 2.
    convertChannel(row.layout.blueFirst ? row.components - 1 - k : k, row.colors + k, row.components);
  }
  // Alpha follows all the colour channels of the layout, even those left out of the output: with
  // six channels and four components it is still sample 6.
  if (row.layout.hasAlpha) convertChannel(row.layout.channels, row.alphas, 1);
}

template <typename T, RGB (*Unpack)(T)>
void ConvertPacked(Row row) {
  // Writes three bytes a pixel without looking at row.components, and steps by sizeof(T) without
  // looking at bitsPerPixel. IsValid ties both to the packed kind.
  for (size_t x = 0; x < row.width; ++x) {
    std::memcpy(row.colors + x * sizeof(RGB), Unpack(LoadUnaligned<T>(row.pixels + x * sizeof(T))).data(), sizeof(RGB));
  }
}

// The bits stay packed, so colors needs RowBytes(width) bytes: 2 for a width of 10. The inversion
// covers the unused bits of the last byte too.
void ConvertBits(Row row) {
  const size_t bytes = row.layout.RowBytes(row.width);
  std::memcpy(row.colors, row.pixels, bytes);
  XPSImageInvert(row.colors, bytes);
}

struct SampleKind {
  void (*convert)(Row);
  uint8_t bits;            // of a sample, or of the whole pixel when it is packed
  uint8_t packedChannels;  // 0 when each channel is a sample of its own
  bool extendedRange;
};

// In the order of XPSWMPhotoSample.
constexpr SampleKind kSampleKinds[] = {
    {ConvertBits, 1, 1, false},
    {ConvertSamples<uint8_t, ByteTo8>, 8, 0, false},
    {ConvertSamples<uint16_t, XPSImageNarrow16To8>, 16, 0, false},
    {ConvertSamples<int16_t, XPSWMPhotoFixed13To8>, 16, 0, true},
    {ConvertSamples<uint16_t, XPSWMPhotoHalfTo8>, 16, 0, true},
    {ConvertSamples<int32_t, XPSWMPhotoFixed24To8>, 32, 0, true},
    {ConvertSamples<float, XPSWMPhotoFloatTo8>, 32, 0, true},
    {ConvertPacked<uint16_t, Unpack555>, 16, 3, false},
    {ConvertPacked<uint16_t, Unpack565>, 16, 3, false},
    {ConvertPacked<uint32_t, Unpack101010>, 32, 3, true},
    {ConvertPacked<std::array<uint8_t, 4>, XPSWMPhotoRGBETo8>, 32, 3, true},
};

// No range check here: the sample may have come through the pipe, so IsValid must have accepted
// the layout first.
const SampleKind& KindOf(XPSWMPhotoSample sample) { return kSampleKinds[static_cast<size_t>(sample)]; }

}  // namespace

bool XPSWMPhotoLayout::IsValid() const {
  constexpr int kMaxChannels = 8;
  // The range test has to come before KindOf indexes the table. Premultiplied colour without alpha
  // is refused because XPSWMPhotoConvertRow would divide by an alpha row that was not written.
  if (static_cast<size_t>(sample) >= std::size(kSampleKinds) || (premultiplied && !hasAlpha)) return false;
  const SampleKind& kind = KindOf(sample);
  if (kind.packedChannels != 0) return channels == kind.packedChannels && bitsPerPixel == kind.bits && !hasAlpha;
  // The samples may take less than the pixel, as three 8-bit channels in 32 bits do, but not more:
  // three 16-bit channels with alpha need 64.
  return channels >= 1 && channels <= kMaxChannels && bitsPerPixel % 8 == 0 &&
         (channels + (hasAlpha ? 1 : 0)) * kind.bits <= bitsPerPixel;
}

bool XPSWMPhotoLayout::IsExtendedRange() const { return KindOf(sample).extendedRange; }

void XPSWMPhotoConvertRow(const XPSWMPhotoLayout& layout, const uint8_t* pixels, size_t width, int components,
                          uint8_t* colors, uint8_t* alphas) {
  KindOf(layout.sample).convert({layout, pixels, width, components, colors, alphas});
  // Runs after the reduction, since it works on the 8-bit colours and needs the alpha row already
  // filled.
  if (layout.premultiplied) XPSImageUnpremultiply(colors, alphas, width, components);
}

}  // namespace inkcount
