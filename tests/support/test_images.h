// Small encoders that make image parts for tests, fuzz seeds and benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct tiff;

namespace inkcount {

struct TestImage {
  // The samples of one row, packed from the top bit down; those of 16 bits are in the machine's byte order.
  std::vector<uint8_t> PackedRow(int y, int firstChannel, int channelCount) const;
  std::vector<uint8_t> PackedRow(int y) const { return PackedRow(y, 0, channels); }
  uint16_t at(int x, int y, int channel) const { return samples[(size_t(y) * width + x) * channels + channel]; }

  int width = 0;
  int height = 0;
  int channels = 0;  // with alpha
  int bits = 8;
  std::vector<uint16_t> samples;
};

// Smooth shapes with a little grain, which compress about as a photograph does.
TestImage MakePhoto(int width, int height, int channels = 3, int bits = 8);
// No sample has anything to do with its neighbours, so one taken from the wrong place shows.
TestImage MakeNoise(int width, int height, int channels = 3, int bits = 8);

struct PNGOptions {
  bool interlaced = false;
  uint32_t pixelsPerMetre = 0;
  std::vector<uint8_t> palette;  // RGB triplets; the image then has one channel of indices
  std::vector<uint8_t> paletteAlphas;
  std::string profile;
  int filters = 0;  // the library's PNG_FILTER_ bits; 0 leaves them to it
  int windowBits = 15;
};
// Two and four channels are gray and RGB with alpha.
std::string EncodePNG(const TestImage& image, const PNGOptions& options = {});

struct JPEGOptions {
  int quality = 90;
  bool progressive = false;
  int restartInterval = 0;
  uint8_t densityUnit = 0;
  uint16_t density = 1;
  bool adobeMarker = true;                           // for CMYK, whose samples are stored as they are given
  std::vector<std::pair<int, std::string>> markers;  // the n of APPn, and the payload
};
std::string EncodeJPEG(const TestImage& image, const JPEGOptions& options = {});

struct TIFFOptions {
  int photometric = -1;  // by default gray, RGB or CMYK, by the number of colour channels
  int compression = 1;
  int rowsPerStrip = 8;
  bool separatePlanes = false;
  std::vector<uint16_t> extraSamples;
  const char* mode = "w";
  std::function<void(tiff*)> setFields;  // for any further tags
};
std::string EncodeTIFF(const TestImage& image, const TIFFOptions& options = {});

// clang-format off
enum class JXRFormat {
  kBlackWhite, kGray8, kGray16, kRGB24, kBGR24, kBGR32, kBGRA32, kPBGRA32, kRGB48, kRGBA64, kRGB555, kRGB565,
  kRGB48Half, kRGB64Half, kRGB128Float, kCMYK32, kCMYKAlpha40, kFiveChannels40,
};
// clang-format on

struct JXROptions {
  bool planarAlpha = true;
  int orientation = 0;
  float dpi = 96;
  std::string profile;
};
// Lossless. The packed rows of the image are the pixels of that format.
std::string EncodeJXR(const TestImage& image, JXRFormat format, const JXROptions& options = {});

}  // namespace inkcount
