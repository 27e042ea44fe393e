/*
 * Encodes small made-up images as JPEG XR, decodes them again and compares colours, alpha, size
 * and profile with the samples that went in. Most tests take the whole way from a TestImage
 * through EncodeJXR and Decode; special sample values go straight to XPSWMPhotoConvertRow, with no
 * codec in between. Comparisons are exact, so they hold only while the encoding loses nothing.
 * Expected bytes are taken from the same image or worked out by hand.
 */
#include "tests/xps/image/decode_fixture.h"
#include "xpsrip/xps/image/wmphoto_pixels.h"
#include "xpsrip/xps/image/wmphoto_window.h"

namespace inkcount {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(JPEGXR, IntegerFormatsComeInChannelOrderOverSeveralBands) {
  using enum JXRFormat;
  // Each colors list gives the stored channel behind each output colour, so {2, 1, 0} turns stored
  // BGR into RGB. A channel that is neither in the list nor alpha must be dropped: the fourth of
  // kBGR32, and the fifth of kFiveChannels40 when there is no profile.
  const struct {
    JXRFormat format;
    int channels;
    int bits;
    std::vector<int> colors;
    bool hasAlpha = false;
  } cases[] = {
      {kGray8, 1, 8, {0}},
      {kGray16, 1, 16, {0}},
      {kRGB24, 3, 8, {0, 1, 2}},
      {kBGR24, 3, 8, {2, 1, 0}},
      {kBGR32, 4, 8, {2, 1, 0}},
      {kBGRA32, 4, 8, {2, 1, 0}, true},
      {kRGB48, 3, 16, {0, 1, 2}},
      {kRGBA64, 4, 16, {0, 1, 2}, true},
      {kCMYK32, 4, 8, {0, 1, 2, 3}},
      {kCMYKAlpha40, 5, 8, {0, 1, 2, 3}, true},
      {kFiveChannels40, 5, 8, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    for (const bool planarAlpha : {true, false}) {
      SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(c.format) << (planarAlpha ? " planar" : ""));
      const TestImage image = MakeNoise(45, 53, c.channels, c.bits);
      const Decoded decoded = Decode(EncodeJXR(image, c.format, {.planarAlpha = planarAlpha}));
      ASSERT_EQ(decoded.status, XPSErrorCode::kOk);
      EXPECT_EQ(decoded.colors, Channels(image, c.colors));
      // Alpha is the last stored channel wherever a format has it. Without alpha the decoder must
      // return an empty plane, not an opaque one.
      EXPECT_EQ(decoded.alphas, c.hasAlpha ? Channels(image, {c.channels - 1}) : std::vector<uint8_t>());
    }
  }
}

TEST(JPEGXR, PackedExtendedAndPremultipliedPixelsBecomeStraightBytes) {
  using enum JXRFormat;
  // In 0x7C10 red is 31 of 31 and blue 16 of 31, hence 255 and 132. The half 0x3800 is 0.5 and
  // gives 127, so fractions are cut off here, while -0.5 becomes 0. Each pair of words in the
  // float row is one little-endian number: 0.5, 1.5 and -0.1875 give 127, 255 and 0. Premultiplied
  // red 51 under alpha 51 is restored to 255, and blue 17 to 85.
  const struct {
    JXRFormat format;
    int bits;
    std::vector<uint16_t> pixel;
    std::vector<uint8_t> expected;
    bool extendedRange = false;
  } cases[] = {
      {kRGB555, 16, {0x7C10}, {255, 0, 132}},
      {kRGB565, 16, {0x87E0}, {132, 255, 0}},
      {kRGB48Half, 16, {0x3C00, 0x3800, 0xB800}, {255, 127, 0}, true},
      {kRGB64Half, 16, {0x3C00, 0x3800, 0, 0}, {255, 127, 0}, true},
      {kRGB128Float, 16, {0, 0x3F00, 0, 0x3FC0, 0, 0xBE40, 0, 0}, {127, 255, 0}, true},
      {kPBGRA32, 8, {17, 0, 51, 51}, {255, 0, 85}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    TestImage image{20, 20, static_cast<int>(c.pixel.size()), c.bits};
    std::vector<uint8_t> expected;
    for (int i = 0; i < 400; ++i) {
      image.samples.insert(image.samples.end(), c.pixel.begin(), c.pixel.end());
      expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    }
    const Decoded decoded = Decode(EncodeJXR(image, c.format));
    EXPECT_EQ(decoded.colors, expected);
    EXPECT_EQ(decoded.info.extendedRange, c.extendedRange);
  }
}

TEST(JPEGXR, ConvertsFixedPointSharedExponentAndSpecialValues) {
  const auto convert = [](XPSWMPhotoSample sample, auto pixel) {
    // The pixel size comes from the argument's type, so an array of the wrong width would describe
    // another layout.
    const XPSWMPhotoLayout layout{sample, 3, static_cast<uint8_t>(sizeof pixel * 8)};
    EXPECT_TRUE(layout.IsValid());
    std::array<uint8_t, 3> colors;
    XPSWMPhotoConvertRow(layout, reinterpret_cast<const uint8_t*>(&pixel), 1, 3, colors.data(), nullptr);
    return colors;
  };
  using enum XPSWMPhotoSample;
  // Fixed point has 1.0 at 0x2000 for 16 bits and at 1 << 24 for 32 bits; larger values are held
  // at 255 and negative ones at 0.
  EXPECT_THAT(convert(kFixed16, std::array<int16_t, 3>{0x1000, 0x2001, -1}), ElementsAre(127, 255, 0));
  EXPECT_THAT(convert(kFixed32, std::array<int32_t, 3>{1 << 23, 1 << 30, -1}), ElementsAre(127, 255, 0));
  // Infinity saturates, NaN becomes 0, and the largest subnormal is too small to show.
  EXPECT_THAT(convert(kHalf, std::array<uint16_t, 3>{0x7C00, 0x7E00, 0x03FF}), ElementsAre(255, 0, 0));
  // The last byte is the common exponent: 128 * 2^(129 - 136) is 1.0, and 64 and 32 give a half
  // and a quarter of that.
  EXPECT_THAT(convert(kSharedExponent, std::array<uint8_t, 4>{128, 64, 32, 129}), ElementsAre(255, 127, 63));
  // Packed integers are rounded, not cut off: 4 * 255 / 1023 is just under 1 and still gives 1.
  EXPECT_THAT(convert(kPacked101010, uint32_t{1023 << 20 | 512 << 10 | 4}), ElementsAre(255, 128, 1));
}

TEST(JPEGXR, AppliesTheOrientation) {
  // Which of the stored corners 1 2 / 3 4 come to the top left and the top right.
  const std::pair<int, int> corners[] = {{1, 2}, {3, 4}, {2, 1}, {4, 3}, {3, 1}, {4, 2}, {1, 3}, {2, 4}};
  TestImage image = MakeNoise(20, 35, 4);
  // The sides differ, 20 by 35, so that a quarter turn also shows in the width. The alpha of the
  // four corners is overwritten with 1 to 4 in the order top left, top right, bottom left, bottom
  // right.
  const size_t stored[] = {0, 19, 34 * 20, 34 * 20 + 19};
  for (int i = 0; i < 4; ++i) image.samples[4 * stored[i] + 3] = i + 1;
  for (int orientation = 0; orientation < 8; ++orientation) {
    const Decoded decoded = Decode(EncodeJXR(image, JXRFormat::kBGRA32, {.orientation = orientation}));
    ASSERT_EQ(decoded.status, XPSErrorCode::kOk);
    ASSERT_EQ(decoded.info.width, orientation < 4 ? 20u : 35u);
    const std::pair<int, int> top(decoded.alphas[0], decoded.alphas[decoded.info.width - 1]);
    EXPECT_EQ(top, corners[orientation]) << orientation;
  }
}

TEST(JPEGXR, OneBitRowsStayPackedWithASetBitDark) {
  TestImage image = MakeNoise(24, 20, 1, 1);
  EXPECT_EQ(Decode(EncodeJXR(image, JXRFormat::kBlackWhite)).colors, PackedRows(image, true));
  const Decoded halfTurn = Decode(EncodeJXR(image, JXRFormat::kBlackWhite, {.orientation = 3}));
  // Reversing all samples in row order is the same as a half turn. It comes after the encoding, so
  // the file still holds the image as it was.
  std::reverse(image.samples.begin(), image.samples.end());
  EXPECT_EQ(halfTurn.colors, PackedRows(image, true));
}

TEST(JPEGXR, AllChannelsComeOnlyWithAProfile) {
  const TestImage image = MakeNoise(16, 16, 5);
  // A profile named by URI and one embedded in the image each bring out all five channels. The
  // resolution of 150.7 is reported as 150.
  ExpectImage(Decode(EncodeJXR(image, JXRFormat::kFiveChannels40), {.hasProfileURI = true}), image, 5, false);
  const Decoded embedded = Decode(EncodeJXR(image, JXRFormat::kFiveChannels40, {.dpi = 150.7f, .profile = "profile"}));
  ExpectImage(embedded, image, 5, false);
  EXPECT_EQ(embedded.profile, "profile");
  EXPECT_EQ(embedded.info.dpiY, 150);
}

TEST(JPEGXR, ReadsAPartOfUnknownSizeOrThroughAWindow) {
  const TestImage image = MakeNoise(600, 600, 4);
  const std::string part = EncodeJXR(image, JXRFormat::kCMYK32);
  ExpectImage(Decode(part, {.sizeKnown = false}), image, 4, false);

  // The pool is too small for the ordinary way of reading. The pixels would be the same either
  // way, so the log line is what proves that the window was used.
  TestPool pool(XPSWMPhotoWindow::kReducedWindowBytes + 50'000);
  const Decoded decoded = Decode(pool, part);
  ExpectImage(decoded, image, 4, false);
  EXPECT_THAT(decoded.log, HasSubstr("HDPhoto reduced input buffer processing..."));
}

TEST(JPEGXR, ACutPartIsInvalid) {
  const std::string part = EncodeJXR(MakeNoise(40, 40), JXRFormat::kRGB24);
  EXPECT_EQ(Decode(part.substr(0, part.size() / 2)).status, XPSErrorCode::kInvalidJpegXr);
}

}  // namespace
}  // namespace inkcount
