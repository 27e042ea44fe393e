// Few sides need no list of active edges to keep in order: every row asks each side for its column and sorts the
// handful of answers. A pixel lies inside when an odd number of sides have their column at or left of it.
#include "xpsrip/pdi/clip/band_scan.h"

#include <algorithm>
#include <array>
#include <utility>

#include "xpsrip/pdi/path/fixed.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// Within this range the products below fit in 64 bits.
constexpr double kReach = kPDIMaxDeviceSize + 2;
constexpr PDIBoxD kExactRange{-kReach, -kReach, kReach, kReach};

using FixPoint = BasicPoint<int64_t>;

FixPoint ToFix(PDIPoint p) { return {PDIFloatToFix(p.x), PDIFloatToFix(p.y)}; }

// One side, from the first row whose centre lies below its top to the last whose centre lies at or above its bottom.
// In each row `column` is the first column whose centre lies right of the side at the row's centre: column +
// remainder / denominator is the side's x there, plus half a pixel.
class Side {
 public:
  Side() = default;
  // No rows unless the ends lie in different rows; none above `firstRow`.
  Side(FixPoint from, FixPoint to, int32_t firstRow) {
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
  bool Crosses(int32_t row) const { return row >= firstRow_ && row <= lastRow_; }
  int32_t column() const { return static_cast<int32_t>(column_); }

  void StepDown() {
    remainder_ += remainderStep_;
    const bool carry = remainder_ >= denominator_;
    remainder_ -= carry ? denominator_ : 0;
    column_ += columnStep_ + carry;
  }

 private:
  int32_t firstRow_ = 0;
  int32_t lastRow_ = -1;
  int64_t column_ = 0;
  int64_t columnStep_ = 0;
  int64_t remainder_ = 0;
  int64_t remainderStep_ = 0;
  int64_t denominator_ = 1;
};

class FewSides {
 public:
  FewSides(const PDIVertexList& polygon, const PixelBox& window) : window_(window) {
    for (size_t i = 0; i < polygon.figureCount(); ++i) {
      const std::span<const PDIPoint> figure = polygon.figure(i);
      FixPoint from = ToFix(figure.back());
      for (const PDIPoint point : figure) {
        const FixPoint to = ToFix(point);
        const Side side(std::exchange(from, to), to, window.y0);
        if (side.empty()) continue;
        sides_[count_++] = side;
        firstRow_ = std::min(firstRow_, side.firstRow());
        lastRow_ = std::max(lastRow_, side.lastRow());
      }
    }
    lastRow_ = std::min(lastRow_, window.y1);
  }

  int32_t firstRow() const { return firstRow_; }
  int32_t lastRow() const { return lastRow_; }

  // The spans of the row, which is the one after the last asked for; `crossings` is set to the sides that cross it.
  std::span<const PDISpan> Row(int32_t row, size_t& crossings) {
    std::array<int32_t, kPDIFewSides> columns;
    size_t n = 0;
    for (size_t i = 0; i < count_; ++i) {
      Side& side = sides_[i];
      if (!side.Crosses(row)) continue;
      size_t k = n++;
      for (; k > 0 && columns[k - 1] > side.column(); --k) columns[k] = columns[k - 1];
      columns[k] = side.column();
      if (row < side.lastRow()) side.StepDown();
    }
    crossings = n;
    size_t spanCount = 0;
    for (size_t i = 0; i < n; i += 2) {
      // A side beyond the window leaves its span open.
      const PDISpan span{std::max(columns[i], window_.x0), i + 1 < n ? std::min(columns[i + 1] - 1, window_.x1)
                                                                     : window_.x1};
      if (span.x0 > span.x1) continue;
      if (spanCount > 0 && spans_[spanCount - 1].x1 + 1 >= span.x0) {
        spans_[spanCount - 1].x1 = span.x1;
      } else {
        spans_[spanCount++] = span;
      }
    }
    return {spans_.data(), spanCount};
  }

 private:
  std::array<Side, kPDIFewSides> sides_;
  size_t count_ = 0;
  std::array<PDISpan, kPDIFewSides / 2 + 1> spans_;
  PixelBox window_;
  int32_t firstRow_ = INT32_MAX;
  int32_t lastRow_ = INT32_MIN;
};

}  // namespace

bool PDIHasFewSides(const PDIVertexList& polygon) {
  return polygon.pointCount() <= kPDIFewSides && kExactRange.Contains(polygon.box().As<double>());
}

PDIError PDIScanFewSides(const PDIClipRegion& clip, const PDIVertexList& polygon, PMWorkMeter& work,
                         PoolVector<PDISpan>& scratch, PDIRowSink sink) {
  const PixelBox window = clip.Window(PDIPixelRule::kCentre)
                              .Intersect(PDIScannedPixels(polygon.box(), PDIPixelRule::kCentre));
  if (window.empty()) return PDIError::kOk;
  FewSides sides(polygon, window);
  const PDIPixelRegion* const pixels = clip.pixels();
  size_t cursor = 0;
  for (int32_t row = sides.firstRow(); row <= sides.lastRow(); ++row) {
    size_t crossings = 0;
    const std::span<const PDISpan> spans = sides.Row(row, crossings);
    if (!work.Spend((crossings + 2) * cost::kEdgeInRow)) return PDIError::kOutOfMemory;
    if (spans.empty()) continue;
    const PDIRows rows{row, row, spans};
    RETURN_IF_FAILED(pixels ? pixels->Intersect(rows, cursor, scratch, sink) : sink(rows));
  }
  return PDIError::kOk;
}

}  // namespace inkcount
