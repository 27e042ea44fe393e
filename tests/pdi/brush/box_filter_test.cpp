/*
 * Checks, on sums small enough to follow by hand, how cells of source rows shrink to output
 * samples, first for one output row and then for several at once.
 */
#include "xpsrip/pdi/brush/box_filter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace inkcount {
namespace {

using Row = std::vector<uint8_t>;

constexpr PDIBoxFilter kTwoByTwo{.divisor = 4, .cellWidth = 2, .cellHeight = 2, .stepX = 2, .stepY = 2};

TEST(BoxFilterTest, AveragesCellsAndRepeatsTheLastColumn) {
  const Row upper{1, 2, 10, 20, 100}, lower{3, 5, 30, 40, 200};
  const std::array rows{upper.data(), lower.data()};
  // The fourth sample holds 99 to show that it is left alone: five columns make three cells.
  Row out(4, 99);
  ASSERT_TRUE(PDIBoxFilterRow(kTwoByTwo, out, {rows, 5}, 0));
  // The first cell sums to 11, and 11 / 4 is cut to 2; the last counts its column twice: (100 +
  // 100 + 200 + 200) / 4 = 150.
  EXPECT_EQ(out, (Row{2, 25, 150, 99}));
  EXPECT_FALSE(PDIBoxFilterRow(kTwoByTwo, out, {std::span(rows).first(1), 5}, 0));
}

TEST(BoxFilterTest, WeighsEveryComponentOfAsManyRowsAsTheSourceAllows) {
  const uint32_t weights[] = {4, 0, 0, 0};
  PDIBoxFilter topLeft = kTwoByTwo;
  topLeft.weights = weights;
  const Row a{1, 2, 3, 4, 5, 6, 7, 8}, b(8, 0), c{9, 8, 7, 6, 5, 4, 3, 2};
  const std::array rows{a.data(), b.data(), c.data(), b.data(), a.data()};
  std::array<Row, 3> out{Row(4), Row(4), Row(4)};
  const std::array<std::span<uint8_t>, 3> outRows{out[0], out[1], out[2]};
  // The fifth row has no partner to complete a cell, so two rows are written and the third stays
  // zero.
  EXPECT_EQ(PDIBoxFilterRows(topLeft, outRows, {rows, 4, 2}), 2u);
  EXPECT_EQ(out, (std::array{Row{1, 2, 5, 6}, Row{9, 8, 5, 4}, Row(4)}));
}

}  // namespace
}  // namespace inkcount
