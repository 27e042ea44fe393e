#include "xpsrip/base/checked.h"

#include <gtest/gtest.h>

#include <cmath>

namespace inkcount {
namespace {

TEST(Checked, AnOverflowStaysOne) {
  EXPECT_EQ(SizeProduct(65536, 65536u, uint8_t{4}), size_t{1} << 34);
  EXPECT_EQ(SizeProduct(int64_t{1} << 40, 1 << 30), kSizeOverflow);
  EXPECT_EQ(SizeProduct(-1, 0), kSizeOverflow);
  EXPECT_EQ(SizeProduct(0, kSizeOverflow), kSizeOverflow);
  EXPECT_EQ(SizeSum(kSizeOverflow, 1), kSizeOverflow);
  EXPECT_EQ(SizeSum(5, -2), kSizeOverflow);
}

TEST(Checked, CastsSaturate) {
  EXPECT_EQ(SaturateCast<int32_t>(-2.9), -2);
  EXPECT_EQ(SaturateCast<int32_t>(2147483648.0f), INT32_MAX);
  EXPECT_EQ(SaturateCast<int32_t>(-INFINITY), INT32_MIN);
  EXPECT_EQ(SaturateCast<int64_t>(NAN), 0);
  EXPECT_EQ(SaturateCast<uint8_t>(-1), 0);
  EXPECT_EQ(SaturateCast<int16_t>(70000u), INT16_MAX);
}

TEST(Checked, DivisionsRoundAsTheirNamesSay) {
  for (int value = -20; value <= 20; ++value) {
    EXPECT_EQ(FloorDiv(value, 7), std::floor(value / 7.0));
    EXPECT_EQ(CeilDiv(value, 7), std::ceil(value / 7.0));
    EXPECT_EQ(FloorMod(value, 7), (value + 21) % 7);
  }
  for (uint32_t value = 0; value <= 255 * 255; ++value) ASSERT_EQ(Div255(value), value / 255);
}

}  // namespace
}  // namespace inkcount
