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
