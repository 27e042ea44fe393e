// The blend modes against values worked out by hand.
#include "xpsrip/dl/group/blend.h"

#include <gtest/gtest.h>

#include <array>

namespace inkcount {
namespace {

using Mode = DLBlendMode;

// The sample type and channel count are deduced from the arrays. The selector returns null for a
// mode without a function, so this takes only modes that have one.
template <typename Sample, size_t N>
std::array<Sample, N> Blend(Mode mode, bool ink, std::array<Sample, N> source, std::array<Sample, N> backdrop) {
  std::array<Sample, N> result{};
  DLXSelectBlend<Sample, N>(mode, ink)(source.data(), backdrop.data(), result.data());
  return result;
}

using Gray = std::array<uint8_t, 1>;
using Rgb = std::array<uint8_t, 3>;
using Cmyk = std::array<uint8_t, 4>;
using Rgb16 = std::array<uint16_t, 3>;

// On ink the results are those of the complements: multiply turns 200 and 100 into 55 and 155, 55
// * 155 / 255 is 33, and its complement is 222, the same as screen without ink. Hard light has
// sources 127 and 128 because the formula changes between them.
TEST(BlendTest, OneChannel) {
  const struct {
    Mode mode;
    bool ink;
    uint8_t source, backdrop, result;
  } cases[] = {
      {Mode::kMultiply, false, 200, 100, 78},    {Mode::kMultiply, true, 200, 100, 222},
      {Mode::kScreen, false, 200, 100, 222},     {Mode::kDifference, false, 10, 250, 240},
      {Mode::kDifference, true, 10, 250, 15},    {Mode::kDarken, false, 10, 250, 10},
      {Mode::kDarken, true, 10, 250, 250},       {Mode::kLighten, false, 10, 250, 250},
      {Mode::kColorDodge, false, 255, 0, 0},     {Mode::kColorDodge, false, 255, 1, 255},
      {Mode::kColorDodge, false, 128, 100, 200}, {Mode::kColorBurn, true, 128, 100, 200},
      {Mode::kColorBurn, false, 0, 255, 255},    {Mode::kColorBurn, false, 0, 254, 0},
      {Mode::kColorBurn, false, 200, 100, 58},   {Mode::kExclusion, false, 128, 128, 128},
      {Mode::kExclusion, true, 0, 0, 255},       {Mode::kHardLight, false, 127, 255, 254},
      {Mode::kHardLight, false, 128, 0, 1},      {Mode::kOverlay, false, 255, 127, 254},
      {Mode::kSoftLight, false, 200, 100, 134},  {Mode::kSoftLight, true, 0, 7, 0},
      {Mode::kLuminosity, true, 9, 70, 9},       {Mode::kHue, false, 9, 70, 70},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Blend(c.mode, c.ink, Gray{c.source}, Gray{c.backdrop})[0], c.result)
        << "mode " << ToNumber(c.mode) << (c.ink ? " on ink" : "");
  }
}

TEST(BlendTest, NonSeparableModes) {
  EXPECT_EQ(Blend(Mode::kHue, false, Rgb{255, 0, 0}, Rgb{0, 0, 255}), (Rgb{92, 0, 0}));
  // The row above in ink: both inputs are the complements of red and blue, and so is the result,
  // with 255 - 92 = 163.
  EXPECT_EQ(Blend(Mode::kHue, true, Rgb{0, 255, 255}, Rgb{255, 255, 0}), (Rgb{163, 255, 255}));
  EXPECT_EQ(Blend(Mode::kColor, false, Rgb{255, 0, 0}, Rgb{128, 128, 128}), (Rgb{255, 74, 74}));
  EXPECT_EQ(Blend(Mode::kLuminosity, false, Rgb{255, 255, 255}, Rgb{255, 0, 0}), (Rgb{255, 253, 253}));
  EXPECT_EQ(Blend(Mode::kSaturation, false, Rgb{128, 128, 128}, Rgb{255, 0, 0}), (Rgb{77, 77, 77}));
}

TEST(BlendTest, BlackFollowsTheColourThatGivesTheLuminosity) {
  // The first three channels repeat the ink row of the test above, so black alone is new: hue
  // keeps the backdrop's 22, luminosity takes the source's 11.
  const Cmyk source{0, 255, 255, 11}, backdrop{255, 255, 0, 22};
  EXPECT_EQ(Blend(Mode::kHue, true, source, backdrop), (Cmyk{163, 255, 255, 22}));
  EXPECT_EQ(Blend(Mode::kLuminosity, true, source, backdrop)[3], 11);
}

TEST(BlendTest, SixteenBitsUseTheWholeRange) {
  // Full scale has to be 65535 and not 65536: 65535 * 40000 / 65536 would truncate to 39999.
  EXPECT_EQ(Blend(Mode::kMultiply, false, Rgb16{65535, 32768, 0}, Rgb16{40000, 65535, 9}), (Rgb16{40000, 32768, 0}));
  EXPECT_EQ(Blend(Mode::kSaturation, false, Rgb16{7, 7, 7}, Rgb16{65535, 0, 0}), (Rgb16{19664, 19664, 19664}));
}

TEST(BlendTest, UnknownModesAreNormal) {
  for (const uint32_t mode : {0u, 1u, 2u, 18u, ~0u}) {
    // Null tells the caller to use the source colour as it is. The extra parentheses keep the
    // comma of the template arguments from splitting the macro's arguments.
    EXPECT_EQ((DLXSelectBlend<uint8_t, 3>(static_cast<Mode>(mode), false)), nullptr);
  }
}

}  // namespace
}  // namespace inkcount
