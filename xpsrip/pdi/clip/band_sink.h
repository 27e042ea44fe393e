// The trapezoids that the rows of a band or a ring make, one for each span of a row, kept without the merger's search
// for the spans above: most rows of a gradient are one span, or two, each continuing the one above it.
//
// Rows reach the trapezoids by one route, in two forms. AddRow takes a row of spans found any way and cut to the clip;
// they continue the trapezoids one for one, or begin new ones. ContinueAlongSides takes the rows of a stretch between
// two or four sides from the sides themselves, for as long as each row's spans lie in order between them, within the
// window and apart, and the clip holds them whole: such rows take no sort of the columns, no cut by the clip and no
// test of where the spans above lie. It has two variations, by what is known of the rows beforehand:
//
//   - rows in order, tested one by one, where a stretch is short;
//   - rows apart, which the sides' lines show to lie in order for a long stretch at once: each trapezoid takes their
//     steps as words of bits from the sides' error terms, with nothing compared.
//
// The clip is a policy that both forms use, of three methods: Cut, for a row of AddRow; Holds, for a row along the
// sides; and StepWhileHeld, for the rows apart. PDIWindowClip is a rectangle that the spans lie within already, and
// PDIPixelClip a clip of pixels, which holds a row where one of its spans holds the row's spans whole.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "xpsrip/dl/renderer.h"
#include "xpsrip/pdi/clip/band_side.h"
#include "xpsrip/pdi/clip/pixel_region.h"
#include "xpsrip/pdi/error.h"
#include "xpsrip/pdi/fill/span_merger.h"
#include "xpsrip/pm/work_costs.h"
#include "xpsrip/pm/work_meter.h"

namespace inkcount {

// What stepping two sides down over a run of rows gave.
struct PDISideSteps {
  int32_t rows;    // the rows that the clip held, from the first of the run on
  uint64_t left;   // bit i set where the left side's error term overflowed at the i-th step
  uint64_t right;  // the same for the right side
  PDISpan last;    // the span between the sides in the last row held, on the device
};

// A clip that is its window, within which the walk over the rows has cut the spans already.
struct PDIWindowClip {
  // A row's spans are held whole, `span` running from the first of `spans` spans to the last.
  static bool Holds(int32_t /*row*/, PDISpan /*span*/, size_t /*spans*/) { return true; }
  // The row's spans cut to the clip.
  static PDIError Cut(int32_t /*row*/, std::span<const PDISpan> spans, std::span<const PDISpan>& cut) {
    cut = spans;
    return PDIError::kOk;
  }
  // Steps both sides down `rows` rows after `row`, at most 64, as long as the clip holds the span between them.
  static PDISideSteps StepWhileHeld(PDIBandSide& left, PDIBandSide& right, int32_t /*row*/, int32_t rows) {
    const uint64_t leftOverflows = left.StepDownOverflows(rows);
    const uint64_t rightOverflows = right.StepDownOverflows(rows);
    return {rows, leftOverflows, rightOverflows, {left.column(), right.column() - 1}};
  }
};

// The rows of a clip of pixels, asked for from the top down. A copy taken into a loop over rows stays in registers,
// where the rows that the clip's own lists keep in memory would be loaded again after every store.
class PDIClipRows {
 public:
  explicit PDIClipRows(const PDIPixelRegion* pixels) : pixels_(pixels) {}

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

// A clip of pixels, whose rows are asked for from the top down. A row of a band is held where one of the clip's spans
// holds it whole, as it costs there; the row of a ring may have two spans, which are held where one of the clip's spans
// holds both: cutting each to it costs a step each.
class PDIPixelClip {
 public:
  PDIPixelClip(const PDIPixelRegion& pixels, PMWorkMeter& work, PoolVector<PDISpan>& buffer)
      : rows_(&pixels), work_(work), buffer_(buffer) {}

  bool Holds(int32_t row, PDISpan span, size_t spans) {
    if (!rows_.HoldsWhole(row, span)) return false;
    work_.Charge(cost::ClippedSpans(spans));
    return true;
  }

  PDIError Cut(int32_t row, std::span<const PDISpan> spans, std::span<const PDISpan>& cut) {
    cut = {};
    const std::span<const PDISpan> own = rows_.SpansFrom(row, spans.front().x0);
    if (own.empty()) return PDIError::kOk;
    if (own.size() == 1 && spans.size() == 1) {
      work_.Charge(cost::ClippedSpans(1));
      common_ = {std::max(own[0].x0, spans[0].x0), std::min(own[0].x1, spans[0].x1)};
      if (common_.x0 <= common_.x1) cut = {&common_, 1};
      return PDIError::kOk;
    }
    buffer_.clear();
    if (!buffer_.ReserveMore(spans.size() + own.size())) return PDIError::kOutOfMemory;
    work_.Charge(cost::ClippedSpans(PDIAddCommonSpans(own, spans, buffer_)));
    cut = buffer_.span();
    return PDIError::kOk;
  }

  // Each row is stepped to, for the clip to see it. The clip's rows and the sides are walked in copies, which no store
  // through a pointer can reach, so that they stay in registers; the rows held are charged together. Out of line, so
  // that the trapezoid's state does not crowd them out of the registers.
  [[gnu::noinline]] PDISideSteps StepWhileHeld(PDIBandSide& left, PDIBandSide& right, int32_t row, int32_t rows) {
    PDIClipRows clip = rows_;
    PDIBandSide stepLeft = left;
    PDIBandSide stepRight = right;
    uint64_t leftOverflows = 0;
    uint64_t rightOverflows = 0;
    int32_t held = 0;
    for (; held < rows; ++held) {
      leftOverflows |= static_cast<uint64_t>(stepLeft.StepDown()) << held;
      rightOverflows |= static_cast<uint64_t>(stepRight.StepDown()) << held;
      if (!clip.HoldsWhole(row + held + 1, PDISpan{stepLeft.column(), stepRight.column() - 1})) break;
    }
    left = stepLeft;
    right = stepRight;
    rows_ = clip;
    work_.Charge(cost::ClippedSpans(static_cast<uint64_t>(held)));
    if (held == rows) return {rows, leftOverflows, rightOverflows, {left.column(), right.column() - 1}};
    // The sides lie at the row that the clip refused, a step below the last row held, which bit `held` is of.
    const uint64_t refused = uint64_t{1} << held;
    const PDISpan last{left.column() - left.leastStep() - static_cast<int32_t>((leftOverflows & refused) != 0),
                       right.column() - right.leastStep() - static_cast<int32_t>((rightOverflows & refused) != 0) - 1};
    return {held, leftOverflows & ~refused, rightOverflows & ~refused, last};
  }

 private:
  PDIClipRows rows_;
  PMWorkMeter& work_;
  PoolVector<PDISpan>& buffer_;
  PDISpan common_{};
};

// From the first row of more spans than it keeps trapezoids for on, the merger takes every row. It stands beside the
// walk over the rows, so that a row's spans reach the trapezoids without a call.
class PDIBandSink {
 public:
  PDIBandSink(PDISpanMerger& merger, DLRenderer& target, BasicPoint<int32_t> origin)
      : merger_(merger), target_(target), origin_(origin) {
    merger_.Begin(target, origin);
  }

  // Adds the spans of a row, cut to the clip.
  PDIError AddRow(int32_t row, std::span<const PDISpan> spans) {
    if (merging_ || spans.size() > trapezoids_.size()) {
      RETURN_IF_FAILED(Close());
      merging_ = true;
      return merger_.Add({row, row, spans});
    }
    const int32_t y = row - origin_.y;
    if (!Continues(row, spans.size())) return Restart(y, spans);
    for (size_t i = 0; i < spans.size(); ++i) RETURN_IF_FAILED(AppendOrRestart(trapezoids_[i], y, OnTarget(spans[i])));
    lastRow_ = y;
    return PDIError::kOk;
  }

  // Takes the rows from `row` on, up to `last`, whose spans lie between the first and second of the sides, the third
  // and fourth, within the window and apart, and are held by the clip, into the trapezoids, which they continue one for
  // one: none unless the trapezoids end in the row above and are as many. The sides are sorted by their columns, and
  // are left at the row after those taken, or at `last` when that was taken.
  template <size_t N, typename Clip>
  PDIError ContinueAlongSides(std::array<PDIBandSide*, N>& sides, int32_t row, int32_t last, const PixelBox& window,
                              Clip& clip, int32_t& taken) {
    taken = 0;
    if (!Continues(row, N / 2)) return PDIError::kOk;
    SortByColumn(sides);
    // Each trapezoid takes a run of rows apart after the other, and a clip that may refuse a row could leave them
    // ending in different rows.
    if constexpr (N == 2 || std::is_same_v<Clip, PDIWindowClip>) {
      if (last - row + 1 >= kRowsWorthCounting) {
        RETURN_IF_FAILED(TakeRowsApart(sides, row, last, window, clip, taken));
        row += taken;
        if (row > last) return PDIError::kOk;
      }
    }
    // After rows apart, the next is the first that may not be, or the one that the clip refused, which it refuses
    // again.
    int32_t inOrder = 0;
    RETURN_IF_FAILED(TakeRowsInOrder(sides, row, last, window, clip, inOrder));
    taken += inOrder;
    return PDIError::kOk;
  }

  PDIError Flush() {
    RETURN_IF_FAILED(Close());
    return merger_.Flush();
  }

 private:
  // Below this many rows, working out how far the sides stay apart costs more than testing each row.
  static constexpr int32_t kRowsWorthCounting = 16;

  PDISpan OnTarget(PDISpan span) const { return {span.x0 - origin_.x, span.x1 - origin_.x}; }

  // The trapezoids end in the row above and number `spans`.
  bool Continues(int32_t row, size_t spans) const {
    return !merging_ && open_ == spans && row - origin_.y == lastRow_ + 1;
  }

  // Sides in one column keep their order. Two or four are sorted in place, which a stretch of rows does on every side
  // that begins or ends, and which costs a fraction of a general sort's call.
  template <size_t N>
  static void SortByColumn(std::array<PDIBandSide*, N>& sides) {
    for (size_t i = 1; i < N; ++i) {
      PDIBandSide* const side = sides[i];
      size_t k = i;
      for (; k > 0 && sides[k - 1]->column() > side->column(); --k) sides[k] = sides[k - 1];
      sides[k] = side;
    }
  }

  // Rows one by one, each tested for lying in order.
  template <size_t N, typename Clip>
  PDIError TakeRowsInOrder(std::array<PDIBandSide*, N>& sides, int32_t row, int32_t last, const PixelBox& window,
                           Clip& clip, int32_t& taken) {
    for (;; ++row) {
      std::array<PDISpan, N / 2> spans;
      if (!SpansInOrder(sides, window, spans)) return PDIError::kOk;
      if (!clip.Holds(row, PDISpan{spans.front().x0 + origin_.x, spans.back().x1 + origin_.x}, N / 2)) {
        return PDIError::kOk;
      }
      RETURN_IF_FAILED(AppendRow(spans, row));
      ++taken;
      if (row == last) return PDIError::kOk;
      StepDown(sides);
    }
  }

  // Whether the row's spans between the sorted sides lie within the window and apart, each nonempty; `spans` is set to
  // them, on the target.
  template <size_t N>
  bool SpansInOrder(const std::array<PDIBandSide*, N>& sides, const PixelBox& window,
                    std::array<PDISpan, N / 2>& spans) const {
    int32_t lastRight = window.x0 - 2;
    bool inOrder = true;
    for (size_t i = 0; i < N / 2; ++i) {
      const PDISpan span{sides[2 * i]->column(), sides[2 * i + 1]->column() - 1};
      inOrder &= span.x0 > lastRight + 1 && span.x0 <= span.x1 && span.x1 <= window.x1;
      lastRight = span.x1;
      spans[i] = OnTarget(span);
    }
    return inOrder;
  }

  // The rows from the first that the sides' lines show to lie in order, as SpansInOrder wants them. Runs of them that
  // the trapezoids can take whatever their steps come from the sides' error terms; the rows between runs, where a
  // trapezoid begins anew or its streams are full, are appended one by one. Out of line, so that the loop of the rows
  // in order stays small.
  template <size_t N, typename Clip>
  [[gnu::noinline]] PDIError TakeRowsApart(std::array<PDIBandSide*, N>& sides, int32_t row, int32_t last,
                                           const PixelBox& window, Clip& clip, int32_t& taken) {
    const int32_t apart = std::min(RowsApart(sides, window), last - row + 1);
    if (apart == 0) return PDIError::kOk;
    const int32_t first = row;
    // The first row's columns may have come from other sides than the trapezoids' last row's.
    if (!HoldsSpansOf(sides, row, clip)) return PDIError::kOk;
    RETURN_IF_FAILED(AppendRow(SpansOf(sides), row));
    const int32_t end = row + apart - 1;
    while (row < end) {
      const int32_t run = RowsOfErrorTerms(sides, end - row);
      if (run == 0) {
        StepDown(sides);
        if (!HoldsSpansOf(sides, row + 1, clip)) return taken = row - first + 1, PDIError::kOk;
        RETURN_IF_FAILED(AppendRow(SpansOf(sides), ++row));
        continue;
      }
      const int32_t held = TakeErrorTermRuns(sides, row, run, clip);
      row += held;
      lastRow_ = row - origin_.y;
      if (held < run) return taken = row - first + 1, PDIError::kOk;
    }
    taken = apart;
    if (row != last) StepDown(sides);
    return PDIError::kOk;
  }

  template <size_t N>
  static void StepDown(const std::array<PDIBandSide*, N>& sides) {
    for (PDIBandSide* side : sides) side->StepDown();
  }

  // How many rows from this one on the sorted sides keep their columns in order and apart, the first at or right of
  // the window's first column and the last at most one right of its last.
  template <size_t N>
  static int32_t RowsApart(const std::array<PDIBandSide*, N>& sides, const PixelBox& window) {
    if (sides.front()->column() < window.x0 || sides.back()->column() > window.x1 + 1) return 0;
    int32_t rows = std::min(sides.front()->RowsRightOf(window.x0 - 1), sides.back()->RowsAtOrLeftOf(window.x1 + 1));
    for (size_t i = 0; i + 1 < N; ++i) rows = std::min(rows, sides[i]->RowsAPixelLeftOf(*sides[i + 1]));
    return rows;
  }

  // Of the next `most` rows, how many every trapezoid can take whatever the steps of its sides: 0 when one might refuse
  // the next.
  template <size_t N>
  int32_t RowsOfErrorTerms(const std::array<PDIBandSide*, N>& sides, int32_t most) const {
    for (size_t i = 0; i < N / 2; ++i) {
      most = std::min(most, trapezoids_[i].RowsOfOverflows(sides[2 * i]->leastStep(), sides[2 * i + 1]->leastStep()));
    }
    return most;
  }

  // Whether the clip holds the row's spans between the sorted sides.
  template <size_t N, typename Clip>
  static bool HoldsSpansOf(const std::array<PDIBandSide*, N>& sides, int32_t row, Clip& clip) {
    return clip.Holds(row, PDISpan{sides.front()->column(), sides.back()->column() - 1}, N / 2);
  }

  // Takes the `run` rows after `row` into each trapezoid in turn, which none is drawn within. Gives the rows taken:
  // `run`, or fewer where the clip refused the next.
  template <size_t N, typename Clip>
  int32_t TakeErrorTermRuns(const std::array<PDIBandSide*, N>& sides, int32_t row, int32_t run, Clip& clip) {
    for (size_t k = 0; k < N / 2; ++k) {
      const int32_t held = TakeErrorTermRun(trapezoids_[k], *sides[2 * k], *sides[2 * k + 1], row, run, clip);
      if (held < run) return held;
    }
    return run;
  }

  // Takes them into one trapezoid, 64 at a time, from the words of its sides' overflows, which the trapezoid's streams
  // of steps are.
  template <typename Clip>
  [[gnu::always_inline]] int32_t TakeErrorTermRun(PDITrapCandidate& trapezoid, PDIBandSide& left, PDIBandSide& right,
                                                  int32_t row, int32_t run, Clip& clip) {
    const int32_t leftStep = left.leastStep();
    const int32_t rightStep = right.leastStep();
    for (int32_t done = 0; done < run; done += 64) {
      const int32_t rows = std::min(run - done, 64);
      const PDISideSteps steps = clip.StepWhileHeld(left, right, row + done, rows);
      if (steps.rows > 0) {
        trapezoid.AppendOverflows(steps.rows, leftStep, steps.left, rightStep, steps.right, OnTarget(steps.last));
      }
      if (steps.rows < rows) return done + steps.rows;
    }
    return run;
  }

  // The row's spans between the sorted sides, on the target.
  template <size_t N>
  std::array<PDISpan, N / 2> SpansOf(const std::array<PDIBandSide*, N>& sides) const {
    std::array<PDISpan, N / 2> spans;
    for (size_t i = 0; i < N / 2; ++i) spans[i] = OnTarget({sides[2 * i]->column(), sides[2 * i + 1]->column() - 1});
    return spans;
  }

  // Appends the row's spans, on the target, to the trapezoids. The spans are taken one by one in code of their own
  // rather than in a loop, so that they stay in registers: a loop keeps them in memory, and reads each back, whole,
  // just after its halves were written, which costs a stall every row.
  template <size_t K>
  PDIError AppendRow(const std::array<PDISpan, K>& spans, int32_t row) {
    const int32_t y = row - origin_.y;
    PDIError status = PDIError::kOk;
    const auto appendEach = [&]<size_t... kIndex>(std::index_sequence<kIndex...>) {
      return (... && !Failed(status = AppendOrRestart(trapezoids_[kIndex], y, spans[kIndex])));
    };
    if (!appendEach(std::make_index_sequence<K>())) return status;
    lastRow_ = y;
    return PDIError::kOk;
  }

  // A span that the trapezoid cannot take ends it and begins another.
  PDIError AppendOrRestart(PDITrapCandidate& trapezoid, int32_t y, PDISpan span) {
    if (trapezoid.Append(span)) return PDIError::kOk;
    RETURN_IF_FAILED(PDIMapTargetStatus(trapezoid.Emit(target_)));
    trapezoid.Start(y, span);
    return PDIError::kOk;
  }

  // Ends the trapezoids and begins one for each of the spans.
  PDIError Restart(int32_t y, std::span<const PDISpan> spans) {
    RETURN_IF_FAILED(Close());
    for (size_t i = 0; i < spans.size(); ++i) trapezoids_[i].Start(y, OnTarget(spans[i]));
    open_ = spans.size();
    lastRow_ = y;
    return PDIError::kOk;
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

}  // namespace inkcount
