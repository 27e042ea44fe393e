// Few sides need no list of edges kept in order: each row takes the columns of the sides that cross it and sorts the
// handful. A pixel lies inside when an odd number of sides have their column at or left of it. Between the rows where
// sides begin or end, the same two or four sides cross every row, and such a stretch is stepped in one loop, whose rows
// the trapezoids take from the sides themselves where they can (see band_sink.h).
#include "xpsrip/pdi/clip/band_scan.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "xpsrip/pdi/clip/band_sink.h"
#include "xpsrip/pdi/path/fixed.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

constexpr auto kReach = static_cast<double>(PDIBandSide::kReach);
constexpr PDIBoxD kExactRange{-kReach, -kReach, kReach, kReach};

PDIBandSide::FixPoint ToFix(PDIPoint p) { return {PDIFloatToFix(p.x), PDIFloatToFix(p.y)}; }

// A closed figure's turns from going up to going down, counted point by point; a level side goes neither way.
class TurnCount {
 public:
  explicit TurnCount(float fromY) : fromY_(fromY) {}

  void To(float y) {
    const int direction = (y > fromY_) - (y < fromY_);
    fromY_ = y;
    if (direction == 0) return;
    if (first_ == 0) first_ = direction;
    turns_ += previous_ < 0 && direction > 0;
    previous_ = direction;
  }

  // With the turn from the last side to the first.
  size_t turns() const { return turns_ + (previous_ < 0 && first_ > 0); }

 private:
  float fromY_;
  int first_ = 0;
  int previous_ = 0;
  size_t turns_ = 0;
};

// Whether adding a figure's sides also counts its turns from going up to going down.
enum class Turns { kIgnored, kCounted };

// Adds the sides of the figure that cross rows of the window, which run from its last point to its first and then on;
// room for them is reserved. With Turns::kCounted, also adds to `turns` the figure's turns from going up to going down,
// which bound the sides that cross one row (see MostInARowAtMost), while the points are at hand.
template <Turns kTurns>
void AddFigureSides(std::span<const PDIPoint> figure, const PixelBox& window, PoolVector<PDIBandSide>& sides,
                    size_t& turns) {
  PDIBandSide::FixPoint from = ToFix(figure.back());
  TurnCount count(figure.back().y);
  for (const PDIPoint point : figure) {
    const PDIBandSide::FixPoint to = ToFix(point);
    const PDIBandSide side(std::exchange(from, to), to, window.y0);
    if (!side.empty() && side.firstRow() <= window.y1) sides.pushReserved(side);
    if constexpr (kTurns == Turns::kCounted) count.To(point.y);
  }
  if constexpr (kTurns == Turns::kCounted) turns += count.turns();
}

// Adds the sides of the polygons that cross rows of the window, in no order.
template <Turns kTurns>
PDIError AddSides(std::span<const PDIVertexList* const> polygons, const PixelBox& window,
                  PoolVector<PDIBandSide>& sides, size_t& turns) {
  for (const PDIVertexList* polygon : polygons) {
    if (!sides.ReserveMore(polygon->pointCount())) return PDIError::kOutOfMemory;
    for (size_t i = 0; i < polygon->figureCount(); ++i) {
      AddFigureSides<kTurns>(polygon->figure(i), window, sides, turns);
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
  RETURN_IF_FAILED(AddSides<Turns::kIgnored>(polygons, window, sides, unused));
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

// The spans of one row after another.
class RowWalk {
 public:
  RowWalk(std::span<PDIBandSide> sides, const PixelBox& window) : sides_(sides), window_(window) {}

  // Calls addRow(row, spans) for every row that some side crosses, from the top down. Within a stretch of rows that the
  // same two or four sides cross, alongSides(sides, row, last, taken) may take rows from `row` on itself, and sets
  // `taken` to their number; it leaves the sides at the next row, or at `last` when it took that.
  template <typename AddRowFn, typename AlongSidesFn>
  PDIError ForEachRow(PMWorkMeter& work, AddRowFn&& addRow, AlongSidesFn&& alongSides) {
    for (int32_t row; NextRow(row);) {
      while (next_ < sides_.size() && sides_[next_].firstRow() == row_) active_[activeCount_++] = &sides_[next_++];
      PDIError status = PDIError::kOk;
      if (activeCount_ == 2) {
        status = PaintStretch<2>(work, addRow, alongSides);
      } else if (activeCount_ == 4) {
        status = PaintStretch<4>(work, addRow, alongSides);
      } else {
        status = PaintRow(row, work, addRow);
      }
      RETURN_IF_FAILED(status);
    }
    return PDIError::kOk;
  }

 private:
  // The next row that some side crosses, or none beyond the window.
  bool NextRow(int32_t& row) {
    if (activeCount_ == 0) {
      if (next_ == sides_.size()) return false;
      row_ = std::max(row_, sides_[next_].firstRow());
    }
    row = row_;
    return row_ <= window_.y1;
  }

  // The current row, whatever the sides that cross it; then goes on to the next.
  template <typename AddRowFn>
  PDIError PaintRow(int32_t row, PMWorkMeter& work, AddRowFn& addRow) {
    size_t crossings = 0;
    const std::span<const PDISpan> spans = Spans(crossings);
    if (!work.Spend(cost::ScannedRows(crossings))) return PDIError::kOutOfMemory;
    return spans.empty() ? PDIError::kOk : addRow(row, spans);
  }

  // The rows that the same two or four sides cross, up to where one of them ends or another begins: most rows of a
  // band, or of a ring.
  template <size_t N, typename AddRowFn, typename AlongSidesFn>
  PDIError PaintStretch(PMWorkMeter& work, AddRowFn& addRow, AlongSidesFn& alongSides) {
    const int32_t last = StretchEnd<N>();
    if (!work.Spend(cost::ScannedRows(N) * static_cast<uint64_t>(last - row_ + 1))) {
      return PDIError::kOutOfMemory;
    }
    std::array<PDIBandSide*, N> sides;
    std::copy_n(active_.begin(), N, sides.begin());
    for (int32_t row = row_;;) {
      int32_t taken = 0;
      RETURN_IF_FAILED(alongSides(sides, row, last, taken));
      row += taken;
      if (row > last) break;
      const std::span<const PDISpan> spans = SortedSpans(sides);
      if (!spans.empty()) RETURN_IF_FAILED(addRow(row, spans));
      if (row == last) break;
      row += StepDownStretch(sides, spans.empty(), last - row);
    }
    EndStretch(sides, last);
    return PDIError::kOk;
  }

  // The last row of the stretch that the first N active sides begin.
  template <size_t N>
  int32_t StretchEnd() const {
    int32_t last = window_.y1;
    for (size_t i = 0; i < N; ++i) last = std::min(last, active_[i]->lastRow());
    if (next_ < sides_.size()) last = std::min(last, sides_[next_].firstRow() - 1);
    return last;
  }

  // The row's spans between the sides' columns, sorted.
  template <size_t N>
  std::span<const PDISpan> SortedSpans(const std::array<PDIBandSide*, N>& sides) {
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
    return SpansBetween(columns);
  }

  // Steps the sides down to the next row and gives 1, or, after a row without spans where the sides lie beyond the
  // edges of the window, as long parts of the bands of a slanted gradient do, and the outer rings of a radial one that
  // only its corners show, over all the rows up to `most` where they stay there, and gives their number.
  template <size_t N>
  int32_t StepDownStretch(const std::array<PDIBandSide*, N>& sides, bool noSpans, int32_t most) const {
    const int32_t beyond = noSpans ? std::min(RowsBeyondWindow(std::span<PDIBandSide* const>(sides)), most) : 0;
    if (beyond > 1) {
      for (PDIBandSide* side : sides) side->StepDown(beyond);
      return beyond;
    }
    for (PDIBandSide* side : sides) side->StepDown();
    return 1;
  }

  // Leaves active the sides that go on below the stretch's last row, at the next.
  template <size_t N>
  void EndStretch(const std::array<PDIBandSide*, N>& sides, int32_t last) {
    size_t kept = 0;
    for (PDIBandSide* side : sides) {
      if (side->lastRow() == last) continue;
      side->StepDown();
      active_[kept++] = side;
    }
    activeCount_ = kept;
    row_ = last + 1;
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

// Fills the pixels between the sides, which cross rows of the window and lie by their first rows, under the clip.
template <typename Clip>
PDIError FillSides(const PixelBox& window, const PDIFewSidesFill& fill, Clip& clip, PDIBandSink& sink) {
  RowWalk walk(fill.buffers.bandSides.span(), window);
  const auto addRow = [&](int32_t row, std::span<const PDISpan> spans) {
    std::span<const PDISpan> cut;
    RETURN_IF_FAILED(clip.Cut(row, spans, cut));
    return cut.empty() ? PDIError::kOk : sink.AddRow(row, cut);
  };
  const auto alongSides = [&]<size_t N>(std::array<PDIBandSide*, N>& sides, int32_t row, int32_t last, int32_t& taken) {
    return sink.ContinueAlongSides(sides, row, last, window, clip, taken);
  };
  RETURN_IF_FAILED(walk.ForEachRow(fill.work, addRow, alongSides));
  return sink.Flush();
}

PDIError FillSides(const PDIClipRegion& clip, const PixelBox& window, const PDIFewSidesFill& fill) {
  PDIBandSink sink(fill.merger, fill.target, fill.origin);
  if (const PDIPixelRegion* const pixels = clip.pixels()) {
    PDIPixelClip pixelClip(*pixels, fill.work, fill.buffers.clippedSpans);
    return FillSides(window, fill, pixelClip, sink);
  }
  PDIWindowClip windowClip;
  return FillSides(window, fill, windowClip, sink);
}

}  // namespace

PDIError PDIFillFewSides(const PDIClipRegion& clip, std::span<const PDIVertexList* const> polygons,
                         const PDIFewSidesFill& fill, bool& taken) {
  taken = false;
  if (polygons.empty()) return PDIError::kOk;
  const std::optional<PixelBox> window = WindowOf<PDIVertexList>(
      clip.Window(PDIPixelRule::kCentre), polygons, [](const PDIVertexList* p) -> const PDIVertexList& { return *p; });
  if (!window) return PDIError::kOk;
  if (window->empty()) return taken = true, PDIError::kOk;
  RETURN_IF_FAILED(CollectSides(polygons, *window, fill.buffers.bandSides));
  if (!AreFew(fill.buffers.bandSides.span())) return PDIError::kOk;
  taken = true;
  return FillSides(clip, *window, fill);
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
  RETURN_IF_FAILED(AddSides<Turns::kCounted>(polygons, window_, sides_, turns));
  std::sort(sides_.begin(), sides_.end(), kByFirstRow);
  mostInARow_ = MostInARowAtMost(turns);
  return PDIError::kOk;
}

PDIError PDIFillFewSides(const PDIClipRegion& clip, const PDIPolygonSides& first, const PDIPolygonSides& second,
                         const PDIFewSidesFill& fill, bool& taken) {
  taken = false;
  const PDIPolygonSides* const polygons[] = {&first, &second};
  const PixelBox clipWindow = clip.Window(PDIPixelRule::kCentre);
  const std::optional<PixelBox> window = WindowOf<PDIPolygonSides>(
      clipWindow, polygons, [](const PDIPolygonSides* p) -> const PDIVertexList& { return p->polygon(); });
  if (!window) return PDIError::kOk;
  if (window->empty()) return taken = true, PDIError::kOk;
  if (first.window() != clipWindow || second.window() != clipWindow) return PDIError::kOk;

  // Both lists are sorted already; the sides below the polygons' window are left out.
  PoolVector<PDIBandSide>& sides = fill.buffers.bandSides;
  const std::span<const PDIBandSide> a = first.sides();
  const std::span<const PDIBandSide> b = second.sides();
  if (!sides.ResizeUninitialized(a.size() + b.size())) return PDIError::kOutOfMemory;
  const auto end = std::merge(a.begin(), a.end(), b.begin(), b.end(), sides.begin(), kByFirstRow);
  const auto below =
      std::partition_point(sides.begin(), end, [&](const PDIBandSide& side) { return side.firstRow() <= window->y1; });
  sides.truncate(below - sides.begin());
  if (first.mostInARow() + second.mostInARow() > kPDIFewSides && !AreFew(sides.span())) return PDIError::kOk;
  taken = true;
  return FillSides(clip, *window, fill);
}

}  // namespace inkcount
