// One side of a polygon, stepped from row to row as the scan converter steps its edges, in exact integer arithmetic on
// the same 24.8 coordinates, so that both find the same columns. The ends must lie within a few times the largest
// device of the origin, for the products to fit in 64 bits.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/base/matrix.h"
#include "xpsrip/pdi/path/fixed.h"

namespace inkcount {

// From the first row whose centre lies below the side's top to the last whose centre lies at or above its bottom. In
// each row `column` is the first column whose centre lies right of the side at the row's centre.
class PDIBandSide {
 public:
  using FixPoint = BasicPoint<int64_t>;

  PDIBandSide() = default;
  // Ends in 24.8; no rows above `firstRow`.
  PDIBandSide(FixPoint from, FixPoint to, int32_t firstRow) {
    const auto [top, bottom] = from.y < to.y ? std::pair(from, to) : std::pair(to, from);
    firstRow_ = std::max(PDIFixRound(static_cast<PDIFix>(top.y)), firstRow);
    lastRow_ = PDIFixRound(static_cast<PDIFix>(bottom.y)) - 1;
    if (empty()) return;
    const int64_t dx = bottom.x - top.x;
    const int64_t dy = bottom.y - top.y;
    const int64_t x = (top.x + kFixHalf) * dy + dx * (int64_t{firstRow_} * kFixOne + kFixHalf - top.y);
    denominator_ = dy * kFixOne;
    column_ = FloorDiv(x, denominator_);
    remainder_ = x - column_ * denominator_;
    columnStep_ = FloorDiv(dx, dy);
    remainderStep_ = (dx - columnStep_ * dy) * kFixOne;
  }

  bool empty() const { return firstRow_ > lastRow_; }
  int32_t firstRow() const { return firstRow_; }
  int32_t lastRow() const { return lastRow_; }
  int32_t column() const { return static_cast<int32_t>(column_); }

  // Gives the carry: 1 where the column moved one column further than by its step, else 0.
  int64_t StepDown() {
    const int64_t carry = Carry(remainder_);
    column_ += columnStep_ + carry;
    return carry;
  }

  // Steps down `rows` rows, at most 64, and returns their carries, bit i that of the i-th step.
  uint64_t StepDownCarries(int32_t rows) {
    int64_t remainder = remainder_;  // a local, which stores elsewhere cannot alias
    uint64_t carries = 0;
    for (int32_t i = 0; i < rows; ++i) carries |= static_cast<uint64_t>(Carry(remainder)) << i;
    remainder_ = remainder;
    column_ += rows * columnStep_ + std::popcount(carries);
    return carries;
  }

  // The column moves by this or by one more from each row to the next. Sides flatter than any trapezoid can follow are
  // given a step that no trapezoid takes, rather than one that overflows.
  int32_t leastStep() const { return static_cast<int32_t>(std::clamp<int64_t>(columnStep_, -kFarStep, kFarStep)); }

  // As many calls of StepDown().
  void StepDown(int32_t rows) {
    const Wide total = remainder_ + Wide{rows} * remainderStep_;
    const Wide carries = total / denominator_;
    column_ += static_cast<int64_t>(Wide{rows} * columnStep_ + carries);
    remainder_ = static_cast<int64_t>(total - carries * denominator_);
  }

  // How many rows from this one on have their column at or left of `column`, or right of it; INT32_MAX for all of
  // them. This row's column must lie on that side.
  int32_t RowsAtOrLeftOf(int32_t column) const {
    const Wide step = perRow();
    if (step <= 0) return INT32_MAX;
    const Wide distance = Wide{column + 1} * denominator_ - position();
    return Saturate((distance + step - 1) / step);
  }
  int32_t RowsRightOf(int32_t column) const {
    const Wide step = perRow();
    if (step >= 0) return INT32_MAX;
    const Wide distance = position() - Wide{column + 1} * denominator_;
    return Saturate(distance / -step + 1);
  }

  // How many rows from this one on lie a whole pixel or more left of `right` at their centres, and so have their
  // columns left of its: 0 when this one does not, INT32_MAX for all of them. A closer pair may still have them apart,
  // as the columns round both down.
  int32_t RowsAPixelLeftOf(const PDIBandSide& right) const {
    // In units of 1 / (denominator_ * right.denominator_), which reach about 100 bits for the longest sides.
    const Wide both = Wide{denominator_} * right.denominator_;
    const Wide gap = right.position() * denominator_ - position() * right.denominator_ - both;
    if (gap < 0) return 0;
    const Wide closing = perRow() * right.denominator_ - right.perRow() * denominator_;
    if (closing <= 0) return INT32_MAX;
    return Saturate(gap / closing + 1);
  }

 private:
  // The positions of far rows, and their products, come close to 64 bits for the longest sides.
  __extension__ typedef __int128 Wide;

  // The side's x at the row's centre, plus half a pixel, in units of 1 / denominator.
  Wide position() const { return Wide{column_} * denominator_ + remainder_; }
  // How far position() moves from each row to the next.
  Wide perRow() const { return Wide{columnStep_} * denominator_ + remainderStep_; }
  static int32_t Saturate(Wide rows) { return rows < INT32_MAX ? static_cast<int32_t>(rows) : INT32_MAX; }

  // Moves a remainder on by a row and gives 1 where it passes the denominator, which it does at most once a row, else
  // 0. Whether it did is the sign of what it then exceeds the denominator by, which the new remainder and the carry
  // both take with no comparison or branch of their own: these are most of the work of a band's rows.
  int64_t Carry(int64_t& remainder) const {
    const int64_t beyond = remainder + remainderStep_ - denominator_;
    const int64_t noCarry = beyond >> 63;  // -1 or 0
    remainder = beyond + (denominator_ & noCarry);
    return noCarry + 1;
  }

  static constexpr int64_t kFarStep = int64_t{1} << 30;

  int32_t firstRow_ = 0;
  int32_t lastRow_ = -1;
  // column + remainder / denominator is the side's x at the row's centre, plus half a pixel.
  int64_t column_ = 0;
  int64_t columnStep_ = 0;
  int64_t remainder_ = 0;
  int64_t remainderStep_ = 0;
  int64_t denominator_ = 1;
};

}  // namespace inkcount
