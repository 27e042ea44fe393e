// Glyphs are small, so all crossings of sides and rows are simply listed and sorted.
#include "xpsrip/pdi/fill/fast_fill.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

#include "xpsrip/pdi/path/fixed.h"

namespace inkcount {
namespace {

using FixedPoint = BasicPoint<int64_t>;

constexpr int64_t kFineFixHalf = kFineFixOne / 2;
constexpr PDIBox kFixedRange{-65536, -65536, 65536, 65536};

struct Crossing {
  int32_t row;
  int32_t winding;
  int64_t x;
};

FixedPoint ToFixed(PDIPoint p) { return (p * kFineFixOne).As<int64_t>(); }

// Gives the first row whose centre lies strictly below y: 2.4 gives row 2, and 2.5 gives row 3.
int32_t FirstRowBelow(int64_t y) { return static_cast<int32_t>((y + kFineFixHalf) >> kFineFixShift); }

// A side covers the rows whose centres lie below its top end and not below its bottom end, so a
// corner shared by two sides running on downwards counts once. From 1.2 to 3.8 these are rows 1 to
// 3. A level side covers none, so the division by its height is never reached.
PDIError AddCrossings(FixedPoint from, FixedPoint to, const PixelBox& window, PoolVector<Crossing>& crossings) {
  const int32_t winding = from.y < to.y ? 1 : -1;
  if (winding < 0) std::swap(from, to);
  const int32_t lastRow = std::min(FirstRowBelow(to.y) - 1, window.y1);
  for (int32_t row = std::max(FirstRowBelow(from.y), window.y0); row <= lastRow; ++row) {
    const int64_t x = from.x + (to.x - from.x) * (row * kFineFixOne + kFineFixHalf - from.y) / (to.y - from.y);
    if (!crossings.Push({row, winding, x})) return PDIError::kOutOfMemory;
  }
  return PDIError::kOk;
}

// Takes the pixels whose centres lie between the crossings, borders included. If there are none,
// the pixel at the middle stands in, so thin stems do not vanish: 1.6 to 1.9 gives pixel 1.
PDISpan SpanBetween(int64_t left, int64_t right) {
  const PDISpan centres{static_cast<int32_t>((left + kFineFixHalf - 1) >> kFineFixShift),
                        static_cast<int32_t>((right - kFineFixHalf) >> kFineFixShift)};
  if (centres.x0 <= centres.x1) return centres;
  const auto middle = static_cast<int32_t>((left + right) >> (kFineFixShift + 1));
  return {middle, middle};
}

}  // namespace

PDIError PDIFastFill(PMPool& pool, const PDIVertexList& polygon, const PixelBox& window,
                     FunctionRef<PDIError(int32_t y, PDISpan span)> sink) {
  // Checked before any conversion, so that the rows fit in 32 bits.
  if (!kFixedRange.Contains(polygon.box())) return PDIError::kOutOfRange;
  PoolVector<Crossing> crossings(pool, PMFlag::kEngine);
  for (size_t i = 0; i < polygon.figureCount(); ++i) {
    // Starting from the last point adds the side that closes the figure.
    PDIPoint from = polygon.figure(i).back();
    for (PDIPoint to : polygon.figure(i)) {
      // The window limits only the rows here. Crossings to its left must be kept, because the
      // winding further right depends on them.
      RETURN_IF_FAILED(AddCrossings(ToFixed(std::exchange(from, to)), ToFixed(to), window, crossings));
    }
  }
  std::sort(crossings.begin(), crossings.end(),
            [](const Crossing& a, const Crossing& b) { return std::tie(a.row, a.x) < std::tie(b.row, b.x); });

  // The winding needs no reset between rows: closed figures cross each row as often downwards as
  // upwards, so it is back at zero after a row's last crossing. A span runs from where it leaves
  // zero to where it returns, which is the nonzero rule.
  int32_t winding = 0;
  int64_t left = 0;
  for (const Crossing& crossing : crossings) {
    if (winding == 0) left = crossing.x;
    winding += crossing.winding;
    if (winding != 0) continue;
    const PDISpan span = SpanBetween(left, crossing.x);
    const PDISpan visible{std::max(span.x0, window.x0), std::min(span.x1, window.x1)};
    if (visible.x0 <= visible.x1) RETURN_IF_FAILED(sink(crossing.row, visible));
  }
  return PDIError::kOk;
}

}  // namespace inkcount
