/*
 * Checks size arithmetic, casts and divisions against results worked out in plain arithmetic. The
 * cases gather where narrow types wrap or rounding slips, and the random generator has a constant
 * seed, so a failure repeats.
 */
#include "xpsrip/base/checked.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace inkcount {
namespace {

TEST(Checked, AnOverflowStaysOne) {
  // The product is 2^16 * 2^16 * 2^2 = 2^34, which would wrap to 0 in 32 bits.
  EXPECT_EQ(SizeProduct(65536, 65536u, uint8_t{4}), size_t{1} << 34);
  EXPECT_EQ(SizeProduct(int64_t{1} << 40, 1 << 30), kSizeOverflow);
  // A negative operand counts as overflow even beside a zero, and a zero does not cancel an
  // earlier overflow.
  EXPECT_EQ(SizeProduct(-1, 0), kSizeOverflow);
  EXPECT_EQ(SizeProduct(0, kSizeOverflow), kSizeOverflow);
  EXPECT_EQ(SizeSum(kSizeOverflow, 1), kSizeOverflow);
  EXPECT_EQ(SizeSum(5, -2), kSizeOverflow);
}

TEST(Checked, CastsSaturate) {
  EXPECT_EQ(SaturateCast<int32_t>(-2.9), -2);
  // The float is 2^31, one more than INT32_MAX, which a float cannot hold exactly.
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
    // Adding 21, a multiple of 7, keeps the operand of % positive: -20 gives 1.
    EXPECT_EQ(FloorMod(value, 7), (value + 21) % 7);
  }
  for (uint32_t value = 0; value <= 255 * 255; ++value) ASSERT_EQ(Div255(value), value / 255);
}

// Exactness is the whole point, so the values are those where a rounded reciprocal would first slip: next to each
// multiple, and at the top of the range where the error is largest.
TEST(Checked, AFixedDivisorDividesExactly) {
  constexpr int32_t kDivisors[] = {1, 2, 3, 7, 8, 24, 32, 96, 641, 65535, 65537, 1 << 30, INT32_MAX - 1, INT32_MAX};
  std::mt19937 random(5);
  for (const int32_t divisor : kDivisors) {
    const FixedDivisor fixed(divisor);
    // Above the last of these values, value + divisor - 1 no longer fits in int32_t.
    std::vector<int32_t> values = {0, 1, INT32_MAX, INT32_MAX - 1, INT32_MAX - divisor + 1};
    for (int64_t multiple : {int64_t{1}, int64_t{2}, int64_t{3}, INT32_MAX / int64_t{divisor}}) {
      for (int64_t delta = -1; delta <= 1; ++delta) {
        const int64_t value = multiple * divisor + delta;
        if (value >= 0 && value <= INT32_MAX) values.push_back(static_cast<int32_t>(value));
      }
    }
    // The shift leaves 31 bits, so the values are never negative.
    for (int i = 0; i < 1000; ++i) values.push_back(static_cast<int32_t>(random() >> 1));
    for (const int32_t value : values) {
      ASSERT_EQ(fixed.Divide(value), value / divisor) << value << " / " << divisor;
      ASSERT_EQ(fixed.DivideUp(value), CeilDiv(value, divisor)) << value << " / " << divisor;
    }
  }
}

}  // namespace
}  // namespace inkcount
