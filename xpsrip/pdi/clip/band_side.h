// One side of a polygon, stepped from row to row as the scan converter steps its edges, in exact integer arithmetic on
// the same 24.8 coordinates, so that both find the same columns: a column and an error term, which moves the column one
// further each time it overflows the denominator. The ends must lie within kReach pixels of the origin, for the
// products to fit in 64 bits, which leave little headroom beyond it (see below).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/base/matrix.h"
#include "xpsrip/pdi/path/fixed.h"
#include "xpsrip/pdi/scan/span.h"

namespace inkcount {

// From the first row whose centre lies below the side's top to the last whose centre lies at or above its bottom. In
// each row `column` is the first column whose centre lies right of the side at the row's centre.
class PDIBandSide {
 public:
  using FixPoint = BasicPoint<int64_t>;

  // The farthest that an end may lie from the origin in x or y, in pixels: the largest device and a pixel each way.
  static constexpr int64_t kReach = kPDIMaxDeviceSize + 2;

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
    error_ = x - column_ * denominator_;
    columnStep_ = FloorDiv(dx, dy);
    errorStep_ = (dx - columnStep_ * dy) * kFixOne;
  }

  bool empty() const { return firstRow_ > lastRow_; }
  int32_t firstRow() const { return firstRow_; }
  int32_t lastRow() const { return lastRow_; }
  int32_t column() const { return static_cast<int32_t>(column_); }

  // Gives 1 where the error term overflowed, and so the column moved one further than by its step, else 0.
  int64_t StepDown() {
    const int64_t overflow = Overflow(error_);
    column_ += columnStep_ + overflow;
    return overflow;
  }

  // Steps down `rows` rows, at most 64, and returns where the error term overflowed: bit i for the i-th step.
  uint64_t StepDownOverflows(int32_t rows) {
    int64_t error = error_;  // a local, which stores elsewhere cannot alias
    uint64_t overflows = 0;
    for (int32_t i = 0; i < rows; ++i) overflows |= static_cast<uint64_t>(Overflow(error)) << i;
    error_ = error;
    column_ += rows * columnStep_ + std::popcount(overflows);
    return overflows;
  }

  // The column moves by this or by one more from each row to the next. Sides flatter than any trapezoid can follow are
  // given a step that no trapezoid takes, rather than one that overflows.
  int32_t leastStep() const { return static_cast<int32_t>(std::clamp<int64_t>(columnStep_, -kFarStep, kFarStep)); }

  // As many calls of StepDown().
  void StepDown(int32_t rows) {
    const Wide total = error_ + Wide{rows} * errorStep_;
    const Wide overflows = total / denominator_;
    column_ += static_cast<int64_t>(Wide{rows} * columnStep_ + overflows);
    error_ = static_cast<int64_t>(total - overflows * denominator_);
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
  Wide position() const { return Wide{column_} * denominator_ + error_; }
  // How far position() moves from each row to the next.
  Wide perRow() const { return Wide{columnStep_} * denominator_ + errorStep_; }
  static int32_t Saturate(Wide rows) { return rows < INT32_MAX ? static_cast<int32_t>(rows) : INT32_MAX; }

  // Moves an error term on by a row and gives 1 where it overflows the denominator, which it does at most once a row,
  // else 0. Whether it did is the sign of what it then exceeds the denominator by, which the new error term and the
  // overflow both take with no comparison or branch of their own: these are most of the work of a band's rows.
  int64_t Overflow(int64_t& error) const {
    const int64_t beyond = error + errorStep_ - denominator_;
    const int64_t noOverflow = beyond >> 63;  // -1 or 0
    error = beyond + (denominator_ & noOverflow);
    return noOverflow + 1;
  }

  static constexpr int64_t kFarStep = int64_t{1} << 30;

  int32_t firstRow_ = 0;
  int32_t lastRow_ = -1;
  // column + error / denominator is the side's x at the row's centre, plus half a pixel; 0 <= error < denominator.
  int64_t column_ = 0;
  int64_t columnStep_ = 0;
  int64_t error_ = 0;
  int64_t errorStep_ = 0;
  int64_t denominator_ = 1;
};

// The constructor's products for ends within kReach, F in 24.8: the start's x times the height, below 2 F^2, and the
// width times the rows from the top to the first row, which lies above the bottom, below (2F)^2 = 2^62: ends half as
// far out again would overflow it, though their sum, the side's x times the height, would still fit.
static_assert([] {
  __extension__ typedef unsigned __int128 Wide;
  constexpr Wide kFar = Wide{PDIBandSide::kReach} * kFixOne + kFixHalf;
  return (2 * kFar) * (2 * kFar) <= Wide{INT64_MAX};
}());

}  // namespace inkcount
