// Few sides need no list of edges kept in order: each row takes the columns of the sides that cross it and sorts the
// handful. A pixel lies inside when an odd number of sides have their column at or left of it. Between the rows where
// sides begin or end, the same two or four sides cross every row, and such a stretch is stepped in one loop.
#include "xpsrip/pdi/clip/band_scan.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "xpsrip/pdi/path/fixed.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// Within this range the products of stepping fit in 64 bits.
constexpr double kReach = kPDIMaxDeviceSize + 2;
constexpr PDIBoxD kExactRange{-kReach, -kReach, kReach, kReach};

PDIBandSide::FixPoint ToFix(PDIPoint p) { return {PDIFloatToFix(p.x), PDIFloatToFix(p.y)}; }

// Adds the sides of the polygons that cross rows of the window, in no order. With kCountTurns, also adds to `turns` the
// figures' turns from going up to going down, which bound the sides that cross one row (see MostInARowAtMost), while
// the points are at hand.
template <bool kCountTurns>
PDIError AddSides(std::span<const PDIVertexList* const> polygons, const PixelBox& window,
                  PoolVector<PDIBandSide>& sides, size_t& turns) {
  for (const PDIVertexList* polygon : polygons) {
    if (!sides.ReserveMore(polygon->pointCount())) return PDIError::kOutOfMemory;
    for (size_t i = 0; i < polygon->figureCount(); ++i) {
      const std::span<const PDIPoint> figure = polygon->figure(i);
      PDIBandSide::FixPoint from = ToFix(figure.back());
      // The sides run from the last point to the first and then on; a level one goes neither way.
      [[maybe_unused]] float fromY = figure.back().y;
      [[maybe_unused]] int first = 0;
      [[maybe_unused]] int previous = 0;
      for (const PDIPoint point : figure) {
        const PDIBandSide::FixPoint to = ToFix(point);
        const PDIBandSide side(std::exchange(from, to), to, window.y0);
        if (!side.empty() && side.firstRow() <= window.y1) sides.pushReserved(side);
        if constexpr (kCountTurns) {
          const int direction = (point.y > fromY) - (point.y < fromY);
          fromY = point.y;
          if (direction == 0) continue;
          if (first == 0) first = direction;
          turns += previous < 0 && direction > 0;
          previous = direction;
        }
      }
      if constexpr (kCountTurns) turns += previous < 0 && first > 0;
    }
  }
  return PDIError::kOk;
}

// An object rather than a function, so that the sorts inline it.
constexpr auto kByFirstRow = [](const PDIBandSide& a, const PDIBandSide& b) { return a.firstRow() < b.firstRow(); };

// Replaces `sides` by those of the polygons that cross rows of the window, by their first rows.
PDIError CollectSides(std::span<const PDIVertexList* const> polygons, const PixelBox& window,
                      PoolVector<PDIBandSide>& sides) {
  sides.clear();
  size_t unused = 0;
  RETURN_IF_FAILED(AddSides<false>(polygons, window, sides, unused));
  std::sort(sides.begin(), sides.end(), kByFirstRow);
  return PDIError::kOk;
}

// No more of the sides, which lie by their first rows, cross any one row; kPDIFewSides + 1 stands for more than
// kPDIFewSides.
size_t MostInARow(std::span<const PDIBandSide> sides) {
  if (sides.size() <= kPDIFewSides) return sides.size();  // the sides of a band
  std::array<int32_t, kPDIFewSides + 1> lastRows;         // a heap, the soonest on top
  size_t count = 0;
  size_t most = 0;
  const std::greater<int32_t> later;
  for (const PDIBandSide& side : sides) {
    while (count > 0 && lastRows[0] < side.firstRow())
      std::pop_heap(lastRows.begin(), lastRows.begin() + count--, later);
    if (count == kPDIFewSides) return kPDIFewSides + 1;
    lastRows[count++] = side.lastRow();
    std::push_heap(lastRows.begin(), lastRows.begin() + count, later);
    most = std::max(most, count);
  }
  return most;
}

bool AreFew(std::span<const PDIBandSide> sides) { return MostInARow(sides) <= kPDIFewSides; }

// At least as many as the most sides of a polygon that cross one row, from its figures' turns from going up to going
// down, as AddSides counts them: two for each turn, since the sides of a run of points that only go down, or only up,
// lie on rows of their own, in fixed point too, which rounds in the same order. It costs a comparison a point where
// MostInARow costs a heap, and for an ellipse it is two, as many as cross a row. kPDIFewSides + 1 stands for more than
// kPDIFewSides.
size_t MostInARowAtMost(size_t turns) { return std::min(2 * turns, kPDIFewSides + 1); }

// Where the polygons can paint under the clip: the box of their points in its window. Nothing when a point lies too
// far out for the sides to be stepped exactly.
template <typename Polygon, typename PolygonOf>
std::optional<PixelBox> WindowOf(const PixelBox& clipWindow, std::span<const Polygon* const> polygons,
                                 PolygonOf polygonOf) {
  PDIBox box = polygonOf(polygons.front()).box();
  for (const Polygon* each : polygons) {
    const PDIBox& own = polygonOf(each).box();
    if (!kExactRange.Contains(own.As<double>())) return std::nullopt;
    box = {std::min(box.x0, own.x0), std::min(box.y0, own.y0), std::max(box.x1, own.x1), std::max(box.y1, own.y1)};
  }
  return clipWindow.Intersect(PDIScannedPixels(box, PDIPixelRule::kCentre));
}

// The rows of a clip of pixels, asked for from the top down. A copy taken into a loop over rows stays in registers,
// where the rows that the clip's own lists keep in memory would be loaded again after every store.
class ClipRows {
 public:
  explicit ClipRows(const PDIPixelRegion* pixels) : pixels_(pixels) {}

  // Those of the clip's rows that row y lies in; no row above the one asked for before.
  const PDIRows& At(int32_t y) {
    if (y > rows_.y1) rows_ = pixels_->RowsFrom(y, cursor_);
    return rows_;
  }

  // The spans of row y from the first that ends at or right of column x on.
  std::span<const PDISpan> SpansFrom(int32_t y, int32_t x) { return PDISpansFrom(At(y).spans, x); }

  // One of the spans of row y holds the span whole.
  bool HoldsWhole(int32_t y, PDISpan span) {
    const std::span<const PDISpan> own = SpansFrom(y, span.x0);
    return !own.empty() && own[0].x0 <= span.x0 && own[0].x1 >= span.x1;
  }

 private:
  const PDIPixelRegion* pixels_;
  size_t cursor_ = 0;
  PDIRows rows_{INT32_MIN, INT32_MIN, {}};
};

// Under a clip of any shape a band's row is taken where one of the clip's spans holds it whole, as it costs there. The
// row of a ring may have two spans, which are taken where one of the clip's spans holds both: cutting each to it costs
// a step each.
struct ClipTest {
  ClipRows& rows;
  PMWorkMeter& work;

  // `span` runs from the first of `spans` spans of the row to the last.
  bool operator()(int32_t y, PDISpan span, size_t spans = 1) const {
    if (!rows.HoldsWhole(y, span)) return false;
    work.Charge(spans * cost::kClipSpan);
    return true;
  }
};

// The spans of one row after another.
class RowWalk {
 public:
  RowWalk(std::span<PDIBandSide> sides, const PixelBox& window) : sides_(sides), window_(window) {}

  // The next row that some side crosses, or none beyond the window.
  bool NextRow(int32_t& row) {
    if (activeCount_ == 0) {
      if (next_ == sides_.size()) return false;
      row_ = std::max(row_, sides_[next_].firstRow());
    }
    row = row_;
    return row_ <= window_.y1;
  }

  // Calls paint(row, spans) for every row that some side crosses, from the top down. Within a stretch of rows that the
  // same sides cross, follow(sides, row, last, taken) may take rows from `row` on itself, and sets `taken` to their
  // number; it leaves the sides at the next row, or at `last` when it took that.
  template <typename PaintFn, typename FollowFn>
  PDIError ForEachRow(PMWorkMeter& work, PaintFn&& paint, FollowFn&& follow) {
    for (int32_t row; NextRow(row);) {
      while (next_ < sides_.size() && sides_[next_].firstRow() == row_) active_[activeCount_++] = &sides_[next_++];
      if (activeCount_ == 2) {
        RETURN_IF_FAILED(PaintStretch<2>(work, paint, follow));
        continue;
      }
      if (activeCount_ == 4) {
        RETURN_IF_FAILED(PaintStretch<4>(work, paint, follow));
        continue;
      }
      size_t crossings = 0;
      const std::span<const PDISpan> spans = Spans(crossings);
      if (!work.Spend((crossings + 2) * cost::kEdgeInRow)) return PDIError::kOutOfMemory;
      if (!spans.empty()) RETURN_IF_FAILED(paint(row, spans));
    }
    return PDIError::kOk;
  }

 private:
  // The rows that the same two or four sides cross, up to where one of them ends or another begins: most rows of a
  // band, or of a ring.
  template <size_t N, typename PaintFn, typename FollowFn>
  PDIError PaintStretch(PMWorkMeter& work, PaintFn&& paint, FollowFn&& follow) {
    int32_t last = window_.y1;
    for (size_t i = 0; i < N; ++i) last = std::min(last, active_[i]->lastRow());
    if (next_ < sides_.size()) last = std::min(last, sides_[next_].firstRow() - 1);
    if (!work.Spend((N + 2) * cost::kEdgeInRow * static_cast<uint64_t>(last - row_ + 1))) {
      return PDIError::kOutOfMemory;
    }
    std::array<PDIBandSide*, N> sides;
    std::copy_n(active_.begin(), N, sides.begin());
    for (int32_t row = row_;;) {
      int32_t taken = 0;
      RETURN_IF_FAILED(follow(sides, row, last, taken));
      row += taken;
      if (row > last) break;
      std::array<int32_t, N> columns;
      for (size_t i = 0; i < N; ++i) columns[i] = sides[i]->column();
      const auto order = [&](size_t a, size_t b) {
        if (columns[a] > columns[b]) std::swap(columns[a], columns[b]);
      };
      order(0, 1);
      if constexpr (N == 4) {
        order(2, 3);
        order(0, 2);
        order(1, 3);
        order(1, 2);
      }
      const std::span<const PDISpan> spans = SpansBetween(columns);
      if (!spans.empty()) RETURN_IF_FAILED(paint(row, spans));
      if (row == last) break;
      if (spans.empty()) {
        // The rows where the sides lie beyond the edges of the window, as long parts of the bands of a slanted
        // gradient do, and the outer rings of a radial one that only its corners show, are stepped over at once.
        const int32_t empty = std::min(RowsBeyondWindow(std::span<PDIBandSide* const>(sides)), last - row);
        if (empty > 1) {
          for (PDIBandSide* side : sides) side->StepDown(empty);
          row += empty;
          continue;
        }
      }
      for (PDIBandSide* side : sides) side->StepDown();
      ++row;
    }
    size_t kept = 0;
    for (PDIBandSide* side : sides) {
      if (side->lastRow() == last) continue;
      side->StepDown();
      active_[kept++] = side;
    }
    activeCount_ = kept;
    row_ = last + 1;
    return PDIError::kOk;
  }

  // How many rows from this one on have every side's column at or left of the window's first or right of its last, an
  // even number of them at or left of it; 0 when this row is not such. In those rows each pair of the sorted columns
  // lies beyond one edge of the window, and so has no span there, whichever edge it is.
  int32_t RowsBeyondWindow(std::span<PDIBandSide* const> sides) const {
    size_t atOrLeft = 0;
    for (const PDIBandSide* side : sides) {
      if (side->column() <= window_.x0) {
        ++atOrLeft;
      } else if (side->column() <= window_.x1) {
        return 0;
      }
    }
    if (atOrLeft % 2 != 0) return 0;
    // The rows end where a side first leaves its place, even where it would jump across the window in one row.
    int32_t rows = INT32_MAX;
    for (const PDIBandSide* side : sides) {
      rows = std::min(rows,
                      side->column() <= window_.x0 ? side->RowsAtOrLeftOf(window_.x0) : side->RowsRightOf(window_.x1));
    }
    return rows;
  }

  // The spans between the first and second of the sorted columns, the third and fourth, and so on. A side beyond the
  // window leaves its span open.
  std::span<const PDISpan> SpansBetween(std::span<const int32_t> columns) {
    size_t spanCount = 0;
    for (size_t i = 0; i < columns.size(); i += 2) {
      const int32_t right = i + 1 < columns.size() ? columns[i + 1] - 1 : window_.x1;
      const PDISpan span{std::max(columns[i], window_.x0), std::min(right, window_.x1)};
      if (span.x0 > span.x1) continue;
      if (spanCount > 0 && spans_[spanCount - 1].x1 + 1 >= span.x0) {
        spans_[spanCount - 1].x1 = span.x1;
      } else {
        spans_[spanCount++] = span;
      }
    }
    return {spans_.data(), spanCount};
  }

  // The spans of the current row; then goes on to the next. `crossings` is set to the sides that cross it.
  std::span<const PDISpan> Spans(size_t& crossings) {
    const size_t count = activeCount_;
    std::array<int32_t, kPDIFewSides> columns;
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
      PDIBandSide& side = *active_[i];
      columns[i] = side.column();
      if (side.lastRow() == row_) continue;
      side.StepDown();
      active_[kept++] = &side;
    }
    for (size_t i = 1; i < count; ++i) {
      const int32_t column = columns[i];
      size_t k = i;
      for (; k > 0 && columns[k - 1] > column; --k) columns[k] = columns[k - 1];
      columns[k] = column;
    }
    crossings = count;
    activeCount_ = kept;
    ++row_;
    return SpansBetween({columns.data(), count});
  }

  std::span<PDIBandSide> sides_;
  PixelBox window_;
  size_t next_ = 0;  // the first side not yet met
  std::array<PDIBandSide*, kPDIFewSides> active_;
  size_t activeCount_ = 0;
  std::array<PDISpan, kPDIFewSides / 2 + 1> spans_;
  int32_t row_ = INT32_MIN;
};

// The rows of a band are one span each, and those of a ring one or two, which as many trapezoids can follow without the
// merger's search for the spans above. From the first row of any other kind on, the merger takes over. It stands beside
// the walk, so that a row's spans reach the trapezoids without a call.
class BandSink {
 public:
  BandSink(PDISpanMerger& merger, DLRenderer& target, BasicPoint<int32_t> origin)
      : merger_(merger), target_(target), origin_(origin) {
    merger_.Begin(target, origin);
  }

  PDIError Add(int32_t row, std::span<const PDISpan> spans) {
    if (merging_ || spans.size() > trapezoids_.size()) {
      RETURN_IF_FAILED(Close());
      merging_ = true;
      return merger_.Add({row, row, spans});
    }
    const int32_t y = row - origin_.y;
    const bool continues = y == lastRow_ + 1 && spans.size() == open_;
    if (!continues) RETURN_IF_FAILED(Close());
    for (size_t i = 0; i < spans.size(); ++i) {
      const PDISpan span{spans[i].x0 - origin_.x, spans[i].x1 - origin_.x};
      if (continues && trapezoids_[i].Append(span)) continue;
      if (continues) RETURN_IF_FAILED(PDIMapTargetStatus(trapezoids_[i].Emit(target_)));
      trapezoids_[i].Start(y, span);
    }
    open_ = spans.size();
    lastRow_ = y;
    return PDIError::kOk;
  }

  // Takes rows from `row` on, up to `last`, for as long as each is crossed by the sides, in one order, as a row whose
  // spans lie between the first and second, the third and fourth, and so on, within the window and apart, and so
  // continue the trapezoids one for one. Such rows take no sorting and no merging of spans, and are most rows of a band
  // or a ring under a rectangular clip. The sides are left at the next row, or at `last` when that was taken.
  //
  // letsThrough(row, span) tells whether the clip lets a span through whole; nullptr under a rectangular clip. Where
  // the sides stay a pixel apart and within the window, which their lines tell for a stretch at once, the rows need
  // no tests but the clip's, and each trapezoid's bits come from the sides' carries; under a rectangular clip the
  // sides step through such a stretch by themselves.
  template <size_t N, typename ClipFn>
  PDIError Follow(std::array<PDIBandSide*, N>& sides, int32_t row, int32_t last, const PixelBox& window,
                  ClipFn&& letsThrough, int32_t& taken) {
    taken = 0;
    if (!Continues(sides, row)) return PDIError::kOk;
    if (last - row + 1 < kRowsWorthCounting) return FollowRows(sides, row, last, window, RowTest(letsThrough), taken);
    return FollowApartRows(sides, row, last, window, letsThrough, taken);
  }

  // As Follow, but row by row, as the rows of two spans under a clip are taken: both trapezoids must take each row.
  template <size_t N, typename ClipFn>
  PDIError FollowEachRow(std::array<PDIBandSide*, N>& sides, int32_t row, int32_t last, const PixelBox& window,
                         ClipFn& letsThrough, int32_t& taken) {
    taken = 0;
    if (!Continues(sides, row)) return PDIError::kOk;
    return FollowRows(sides, row, last, window, RowTest(letsThrough), taken);
  }

  PDIError Flush() {
    RETURN_IF_FAILED(Close());
    return merger_.Flush();
  }

 private:
  // The clip's test of a row's spans, or none.
  template <typename ClipFn>
  static auto RowTest(ClipFn& letsThrough) {
    if constexpr (std::is_same_v<std::decay_t<ClipFn>, std::nullptr_t>) {
      return [](int32_t, PDISpan, size_t) { return true; };
    } else {
      return [&letsThrough](int32_t row, PDISpan span, size_t spans) { return letsThrough(row, span, spans); };
    }
  }

  // Below this many rows, working out how far the sides stay apart costs more than testing each row.
  static constexpr int32_t kRowsWorthCounting = 16;

  // Follow's rows from the first, where enough are left. Out of line, so that the loops of the rows taken one by one
  // stay small.
  template <size_t N, typename ClipFn>
  [[gnu::noinline]] PDIError FollowApartRows(std::array<PDIBandSide*, N>& sides, int32_t row, int32_t last,
                                             const PixelBox& window, ClipFn&& letsThrough, int32_t& taken) {
    constexpr size_t kSpans = N / 2;
    constexpr bool kClipped = !std::is_same_v<std::decay_t<ClipFn>, std::nullptr_t>;
    static_assert(!kClipped || kSpans == 1, "a clip's test of each row would mix the trapezoids' rows");
    const auto lets = [&](int32_t y, PDISpan span) {
      if constexpr (kClipped) return letsThrough(y, PDISpan{span.x0 + origin_.x, span.x1 + origin_.x});
      return true;
    };
    const auto rowByRow = [&](int32_t from, int32_t& more) {
      return FollowRows(sides, from, last, window, RowTest(letsThrough), more);
    };
    const int32_t apart = std::min(RowsApart(sides, window), last - row + 1);
    if (apart == 0) return rowByRow(row, taken);
    const int32_t first = row;
    // The first row's columns may have come from other sides than the trapezoids' last row's.
    if (!lets(row, SpansOf(sides)[0])) return PDIError::kOk;
    RETURN_IF_FAILED(Take(SpansOf(sides), row));
    const int32_t end = row + apart - 1;
    while (row < end) {
      int32_t run = end - row;
      for (size_t i = 0; i < kSpans; ++i) {
        run = std::min(run, trapezoids_[i].RowsOfCarries(sides[2 * i]->leastStep(), sides[2 * i + 1]->leastStep()));
      }
      if (run == 0) {
        for (PDIBandSide* side : sides) side->StepDown();
        if (!lets(row + 1, SpansOf(sides)[0])) return taken = row - first + 1, PDIError::kOk;
        RETURN_IF_FAILED(Take(SpansOf(sides), ++row));
        continue;
      }
      // No trapezoid is drawn within the run, so each can take all of it in turn.
      for (size_t k = 0; k < kSpans; ++k) {
        const std::optional<int32_t> refused =
            TakeCarries<kClipped>(k, *sides[2 * k], *sides[2 * k + 1], row, run, letsThrough);
        if (refused) {
          lastRow_ = *refused - origin_.y;
          taken = *refused - first + 1;
          return PDIError::kOk;
        }
      }
      row += run;
    }
    lastRow_ = row - origin_.y;
    taken = apart;
    if (row == last) return PDIError::kOk;
    for (PDIBandSide* side : sides) side->StepDown();
    int32_t more = 0;
    RETURN_IF_FAILED(rowByRow(row + 1, more));
    taken += more;
    return PDIError::kOk;
  }

  // Takes the `run` rows after `row` into the k-th trapezoid from its sides' carries, 64 at a time. Under a clip each
  // row is stepped to, for the clip to see it, and its steps give the carries: the last row taken before one that the
  // clip does not let through whole is returned, and nothing when all were taken.
  template <bool kClipped, typename ClipFn>
  [[gnu::always_inline]] std::optional<int32_t> TakeCarries(size_t k, PDIBandSide& left, PDIBandSide& right,
                                                            int32_t row, int32_t run, ClipFn& letsThrough) {
    const int32_t leftStep = left.leastStep();
    const int32_t rightStep = right.leastStep();
    for (int32_t done = 0; done < run; done += 64) {
      const int32_t rows = std::min(run - done, 64);
      uint64_t leftCarries = 0;
      uint64_t rightCarries = 0;
      if constexpr (kClipped) {
        // The clip's rows and the sides are walked in copies, which no store through a pointer can reach, so that
        // they stay in registers; the rows that the clip holds are charged together.
        ClipRows clip = letsThrough.rows;
        PDIBandSide stepLeft = left;
        PDIBandSide stepRight = right;
        int64_t leftCarry = 0;
        int64_t rightCarry = 0;
        int32_t i = 0;
        for (; i < rows; ++i) {
          leftCarry = stepLeft.StepDown();
          rightCarry = stepRight.StepDown();
          if (!clip.HoldsWhole(row + done + i + 1, PDISpan{stepLeft.column(), stepRight.column() - 1})) break;
          leftCarries |= static_cast<uint64_t>(leftCarry) << i;
          rightCarries |= static_cast<uint64_t>(rightCarry) << i;
        }
        left = stepLeft;
        right = stepRight;
        letsThrough.rows = clip;
        letsThrough.work.Charge(static_cast<uint64_t>(i) * cost::kClipSpan);
        if (i < rows) {
          if (i > 0) {
            // The last row taken lies a step above the sides, which the trapezoid's steps are.
            const PDISpan above{left.column() - leftStep - static_cast<int32_t>(leftCarry),
                                right.column() - rightStep - static_cast<int32_t>(rightCarry)};
            trapezoids_[k].AppendCarries(i, leftStep, leftCarries, rightStep, rightCarries,
                                         {above.x0 - origin_.x, above.x1 - 1 - origin_.x});
          }
          return row + done + i;
        }
      } else {
        leftCarries = left.StepDownCarries(rows);
        rightCarries = right.StepDownCarries(rows);
      }
      trapezoids_[k].AppendCarries(rows, leftStep, leftCarries, rightStep, rightCarries,
                                   {left.column() - origin_.x, right.column() - 1 - origin_.x});
    }
    return std::nullopt;
  }

  // Whether the trapezoids continue in the row, one for each pair of the sides; if so the sides are put in the order
  // of their columns. Sides in one column keep their order. Two or four are sorted in place, which a stretch of rows
  // does on every side that begins or ends, and which costs a fraction of a general sort's call.
  template <size_t N>
  bool Continues(std::array<PDIBandSide*, N>& sides, int32_t row) {
    if (merging_ || open_ != N / 2 || row - origin_.y != lastRow_ + 1) return false;
    for (size_t i = 1; i < N; ++i) {
      PDIBandSide* const side = sides[i];
      size_t k = i;
      for (; k > 0 && sides[k - 1]->column() > side->column(); --k) sides[k] = sides[k - 1];
      sides[k] = side;
    }
    return true;
  }

  // How many rows from this one on the sorted sides keep their columns in order and apart, the first at or right of
  // the window's first column and the last at most one right of its last, as Follow wants them.
  template <size_t N>
  static int32_t RowsApart(const std::array<PDIBandSide*, N>& sides, const PixelBox& window) {
    if (sides.front()->column() < window.x0 || sides.back()->column() > window.x1 + 1) return 0;
    int32_t rows = std::min(sides.front()->RowsRightOf(window.x0 - 1), sides.back()->RowsAtOrLeftOf(window.x1 + 1));
    for (size_t i = 0; i + 1 < N; ++i) rows = std::min(rows, sides[i]->RowsAPixelLeftOf(*sides[i + 1]));
    return rows;
  }

  // The row's spans between the sorted sides, on the target.
  template <size_t N>
  std::array<PDISpan, N / 2> SpansOf(const std::array<PDIBandSide*, N>& sides) const {
    std::array<PDISpan, N / 2> spans;
    for (size_t i = 0; i < N / 2; ++i) {
      spans[i] = {sides[2 * i]->column() - origin_.x, sides[2 * i + 1]->column() - 1 - origin_.x};
    }
    return spans;
  }

  // Adds the row's spans, on the target, to the trapezoids, which it continues. The spans are taken one by one in
  // code of their own rather than in a loop, so that they stay in registers: a loop keeps them in memory, and reads
  // each back, whole, just after its halves were written, which costs a stall every row.
  template <size_t K>
  PDIError Take(const std::array<PDISpan, K>& spans, int32_t row) {
    const int32_t y = row - origin_.y;
    PDIError status = PDIError::kOk;
    const auto takeEach = [&]<size_t... kIndex>(std::index_sequence<kIndex...>) {
      return (... && !Failed(status = Continue(trapezoids_[kIndex], y, spans[kIndex])));
    };
    if (!takeEach(std::make_index_sequence<K>())) return status;
    lastRow_ = y;
    return PDIError::kOk;
  }

  PDIError Continue(PDITrapCandidate& trapezoid, int32_t y, PDISpan span) {
    if (trapezoid.Append(span)) return PDIError::kOk;
    RETURN_IF_FAILED(PDIMapTargetStatus(trapezoid.Emit(target_)));
    trapezoid.Start(y, span);
    return PDIError::kOk;
  }

  // letsThrough(row, span, spans) tells whether the clip lets the row's spans through, `span` running from the first
  // of them to the last.
  template <size_t N, typename ClipFn>
  PDIError FollowRows(std::array<PDIBandSide*, N>& sides, int32_t row, int32_t last, const PixelBox& window,
                      ClipFn&& letsThrough, int32_t& taken) {
    constexpr size_t kSpans = N / 2;
    for (;; ++row) {
      std::array<PDISpan, kSpans> spans;
      int32_t lastRight = window.x0 - 2;
      bool alike = true;
      for (size_t i = 0; i < kSpans; ++i) {
        const PDISpan span{sides[2 * i]->column(), sides[2 * i + 1]->column() - 1};
        alike &= span.x0 > lastRight + 1 && span.x0 <= span.x1 && span.x1 <= window.x1;
        lastRight = span.x1;
        spans[i] = {span.x0 - origin_.x, span.x1 - origin_.x};
      }
      if (!alike) return PDIError::kOk;
      if (!letsThrough(row, PDISpan{spans.front().x0 + origin_.x, spans.back().x1 + origin_.x}, kSpans)) {
        return PDIError::kOk;
      }
      RETURN_IF_FAILED(Take(spans, row));
      ++taken;
      if (row == last) return PDIError::kOk;
      for (PDIBandSide* side : sides) side->StepDown();
    }
  }

  PDIError Close() {
    const size_t count = std::exchange(open_, 0);
    for (size_t i = 0; i < count; ++i) RETURN_IF_FAILED(PDIMapTargetStatus(trapezoids_[i].Emit(target_)));
    return PDIError::kOk;
  }

  PDISpanMerger& merger_;
  DLRenderer& target_;
  BasicPoint<int32_t> origin_;
  std::array<PDITrapCandidate, 2> trapezoids_;
  size_t open_ = 0;
  bool merging_ = false;
  int32_t lastRow_ = 0;
};

// Fills the pixels between the sides, which cross rows of the window and lie by their first rows.
PDIError FillSides(const PDIClipRegion& clip, const PixelBox& window, PDIScanBuffers& buffers, PMWorkMeter& work,
                   PDISpanMerger& merger, DLRenderer& target, BasicPoint<int32_t> origin) {
  const PDIPixelRegion* const pixels = clip.pixels();
  PoolVector<PDISpan>& clipped = buffers.clippedSpans;
  ClipRows clipRows(pixels);
  RowWalk walk(buffers.bandSides.span(), window);
  BandSink sink(merger, target, origin);
  const auto paint = [&](int32_t row, std::span<const PDISpan> spans) {
    if (!pixels) return sink.Add(row, spans);
    const std::span<const PDISpan> own = clipRows.SpansFrom(row, spans.front().x0);
    if (own.empty()) return PDIError::kOk;
    if (own.size() == 1 && spans.size() == 1) {
      work.Charge(cost::kClipSpan);
      const PDISpan common{std::max(own[0].x0, spans[0].x0), std::min(own[0].x1, spans[0].x1)};
      return common.x0 <= common.x1 ? sink.Add(row, {&common, 1}) : PDIError::kOk;
    }
    clipped.clear();
    if (!clipped.ReserveMore(spans.size() + own.size())) return PDIError::kOutOfMemory;
    work.Charge(PDIAddCommonSpans(own, spans, clipped) * cost::kClipSpan);
    return clipped.empty() ? PDIError::kOk : sink.Add(row, clipped.span());
  };
  ClipTest holdsWhole{clipRows, work};
  const auto follow = [&]<size_t N>(std::array<PDIBandSide*, N>& sides, int32_t row, int32_t last, int32_t& taken) {
    taken = 0;
    if (!pixels) return sink.Follow(sides, row, last, window, nullptr, taken);
    if constexpr (N == 2) return sink.Follow(sides, row, last, window, holdsWhole, taken);
    return sink.FollowEachRow(sides, row, last, window, holdsWhole, taken);
  };
  RETURN_IF_FAILED(walk.ForEachRow(work, paint, follow));
  return sink.Flush();
}

}  // namespace

PDIError PDIFillFewSides(const PDIClipRegion& clip, std::span<const PDIVertexList* const> polygons,
                         PDIScanBuffers& buffers, PMWorkMeter& work, PDISpanMerger& merger, DLRenderer& target,
                         BasicPoint<int32_t> origin, bool& taken) {
  taken = false;
  if (polygons.empty()) return PDIError::kOk;
  const std::optional<PixelBox> window = WindowOf<PDIVertexList>(
      clip.Window(PDIPixelRule::kCentre), polygons, [](const PDIVertexList* p) -> const PDIVertexList& { return *p; });
  if (!window) return PDIError::kOk;
  if (window->empty()) return taken = true, PDIError::kOk;
  RETURN_IF_FAILED(CollectSides(polygons, *window, buffers.bandSides));
  if (!AreFew(buffers.bandSides.span())) return PDIError::kOk;
  taken = true;
  return FillSides(clip, *window, buffers, work, merger, target, origin);
}

// Every side lies between the rows of the clip's window, and so keeps the first row and column that it would have had
// between the rows of the polygons' own window, which only the clip's can narrow.
PDIError PDIPolygonSides::Collect(const PDIClipRegion& clip, const PDIVertexList& polygon) {
  polygon_ = &polygon;
  window_ = clip.Window(PDIPixelRule::kCentre);
  sides_.clear();
  mostInARow_ = 0;
  if (window_.empty() || !kExactRange.Contains(polygon.box().As<double>())) return PDIError::kOk;
  const PDIVertexList* const polygons[] = {&polygon};
  size_t turns = 0;
  RETURN_IF_FAILED(AddSides<true>(polygons, window_, sides_, turns));
  std::sort(sides_.begin(), sides_.end(), kByFirstRow);
  mostInARow_ = MostInARowAtMost(turns);
  return PDIError::kOk;
}

PDIError PDIFillFewSides(const PDIClipRegion& clip, const PDIPolygonSides& first, const PDIPolygonSides& second,
                         PDIScanBuffers& buffers, PMWorkMeter& work, PDISpanMerger& merger, DLRenderer& target,
                         BasicPoint<int32_t> origin, bool& taken) {
  taken = false;
  const PDIPolygonSides* const polygons[] = {&first, &second};
  const PixelBox clipWindow = clip.Window(PDIPixelRule::kCentre);
  const std::optional<PixelBox> window = WindowOf<PDIPolygonSides>(
      clipWindow, polygons, [](const PDIPolygonSides* p) -> const PDIVertexList& { return p->polygon(); });
  if (!window) return PDIError::kOk;
  if (window->empty()) return taken = true, PDIError::kOk;
  if (first.window() != clipWindow || second.window() != clipWindow) return PDIError::kOk;

  // Both lists are sorted already; the sides below the polygons' window are left out.
  PoolVector<PDIBandSide>& sides = buffers.bandSides;
  const std::span<const PDIBandSide> a = first.sides();
  const std::span<const PDIBandSide> b = second.sides();
  if (!sides.ResizeUninitialized(a.size() + b.size())) return PDIError::kOutOfMemory;
  const auto end = std::merge(a.begin(), a.end(), b.begin(), b.end(), sides.begin(), kByFirstRow);
  const auto below =
      std::partition_point(sides.begin(), end, [&](const PDIBandSide& side) { return side.firstRow() <= window->y1; });
  sides.truncate(below - sides.begin());
  if (first.mostInARow() + second.mostInARow() > kPDIFewSides && !AreFew(sides.span())) return PDIError::kOk;
  taken = true;
  return FillSides(clip, *window, buffers, work, merger, target, origin);
}

}  // namespace inkcount
