#include <png.h>

#include "tests/xps/image/decode_fixture.h"

namespace inkcount {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(PNG, EveryColourTypeAndDepthComesAsEightBits) {
  const std::pair<int, int> layouts[] = {{1, 1},  {1, 2}, {1, 4},  {1, 8}, {1, 16}, {2, 8},
                                         {2, 16}, {3, 8}, {3, 16}, {4, 8}, {4, 16}};
  for (const auto& [channels, bits] : layouts) {
    for (const bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << channels << " x " << bits << (interlaced ? " interlaced" : ""));
      const TestImage image = MakeNoise(13, 11, channels, bits);
      const Decoded decoded = Decode(EncodePNG(image, {.interlaced = interlaced}));
      ExpectImage(decoded, image, channels < 3 ? 1 : 3, channels % 2 == 0);
      EXPECT_EQ(decoded.info.bitsPerComponent, 8);
    }
  }
}

TEST(PNG, APaletteWithTransparencyGivesRGBAndAlpha) {
  const Decoded decoded =
      Decode(EncodePNG({2, 1, 1, 2, {1, 0}}, {.palette = {1, 2, 3, 4, 5, 6}, .paletteAlphas = {7}}));
  EXPECT_THAT(decoded.colors, ElementsAre(4, 5, 6, 1, 2, 3));
  EXPECT_THAT(decoded.alphas, ElementsAre(255, 7));
}

// What the library itself makes of a palette image: RGB, or RGB and alpha where there is a tRNS chunk.
Decoded ExpandedByTheLibrary(const std::string& png) {
  png_structp library = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(library);
  size_t position = 0;
  std::pair<const std::string*, size_t*> source{&png, &position};
  png_set_read_fn(library, &source, [](png_structp from, png_bytep data, size_t size) {
    const auto& [bytes, at] = *static_cast<std::pair<const std::string*, size_t*>*>(png_get_io_ptr(from));
    *at += bytes->copy(reinterpret_cast<char*>(data), size, *at);
  });
  png_read_info(library, info);
  png_set_expand(library);
  png_set_interlace_handling(library);
  png_read_update_info(library, info);
  const size_t width = png_get_image_width(library, info), height = png_get_image_height(library, info);
  const size_t channels = png_get_channels(library, info);
  std::vector<uint8_t> pixels(width * height * channels);
  std::vector<png_bytep> rows;
  for (size_t y = 0; y < height; ++y) rows.push_back(pixels.data() + y * width * channels);
  png_read_image(library, rows.data());
  png_destroy_read_struct(&library, &info, nullptr);

  Decoded decoded;
  for (size_t at = 0; at < pixels.size(); at += channels) {
    decoded.colors.insert(decoded.colors.end(), pixels.begin() + at, pixels.begin() + at + 3);
    if (channels == 4) decoded.alphas.push_back(pixels[at + 3]);
  }
  return decoded;
}

// Palettes short of their indices, and alphas short of the palette, at every depth.
TEST(PNG, APaletteIsLookedUpAsTheLibraryWouldExpandIt) {
  const std::vector<uint8_t> palette = Channels(MakeNoise(256, 1), {0, 1, 2});
  for (const int bits : {1, 2, 4, 8}) {
    for (const size_t entries : {size_t{1} << bits, size_t{2}}) {
      for (const size_t alphas : {size_t{0}, size_t{1}, entries}) {
        for (const bool interlaced : {false, true}) {
          SCOPED_TRACE(testing::Message() << bits << " bits, " << entries << " entries, " << alphas << " alphas"
                                          << (interlaced ? ", interlaced" : ""));
          const std::vector<uint8_t> alphaValues = Channels(MakeNoise(alphas, 1, 1), {0});
          const std::string png =
              EncodePNG(MakeNoise(19, 7, 1, bits), {.interlaced = interlaced,
                                                    .palette = {palette.begin(), palette.begin() + 3 * entries},
                                                    .paletteAlphas = alphaValues});
          const Decoded decoded = Decode(png), expected = ExpandedByTheLibrary(png);
          ASSERT_EQ(decoded.status, XPSErrorCode::kOk) << decoded.log;
          EXPECT_EQ(decoded.info.components, 3);
          EXPECT_EQ(decoded.info.hasAlpha, alphas > 0);
          EXPECT_EQ(decoded.colors, expected.colors);
          EXPECT_EQ(decoded.alphas, expected.alphas);
        }
      }
    }
  }
}

TEST(PNG, ReadsResolutionAndProfile) {
  const Decoded decoded = Decode(EncodePNG(MakeNoise(2, 2), {.pixelsPerMetre = 11811, .profile = MakeProfile()}));
  EXPECT_EQ(decoded.info.dpiX, 300);
  EXPECT_EQ(decoded.profile, MakeProfile());
  EXPECT_EQ(Decode(EncodePNG(MakeNoise(2, 2))).info.dpiY, 0);
}

TEST(PNG, AWrongChecksumIsOnlyAWarning) {
  const TestImage image = MakeNoise(9, 9);
  std::string png = EncodePNG(image);
  png[png.find("IEND") - 5] ^= 1;
  const Decoded decoded = Decode(png, {.contentType = "image/png"});
  ExpectImage(decoded, image, 3, false);
  EXPECT_THAT(decoded.log, HasSubstr("Internal 'libpng' warning 'IDAT: CRC error'"));
}

TEST(PNG, ACutPartIsInvalid) {
  const std::string png = EncodePNG(MakeNoise(40, 40));
  const Decoded decoded = Decode(png.substr(0, png.size() / 2));
  EXPECT_EQ(decoded.status, XPSErrorCode::kInvalidPng);
  EXPECT_THAT(decoded.log, HasSubstr("libpng longjmp(): \"/image\""));
}

}  // namespace
}  // namespace inkcount
