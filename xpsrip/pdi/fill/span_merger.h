// Stacks the spans of consecutive rows into rectangles and trapezoids, so that the display list records one element for
// a stretch of a shape instead of one for every row. The pixels drawn are exactly those of the spans.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "xpsrip/base/matrix.h"
#include "xpsrip/dl/renderer.h"
#include "xpsrip/pdi/scan/span.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

// A trapezoid that may still grow downwards.
class PDITrapCandidate {
 public:
  // As many rows as the step streams have room for, wherever in a byte the first row falls. Rectangles have no limit.
  static constexpr int32_t kMaxSlantedRows = 505;

  void Start(int32_t y, PDISpan span);
  // Adds the next row if both sides can follow it.
  bool Append(PDISpan span);
  // Adds further rows like the last; only for upright sides.
  void Repeat(int32_t rows);

  // For rows whose left side steps by `leftStep` or one more and right side by `rightStep` or one more: how many of
  // them Append would take whatever their steps, and so AppendOverflows may add; 0 when it might refuse the next.
  int32_t RowsOfOverflows(int32_t leftStep, int32_t rightStep) const;
  // Adds `rows` rows, at most 64 and no more than RowsOfOverflows allowed for the same steps, as Append would, from the
  // overflows of the left and the right side's error terms, which step them by one more (bit i for the i-th row): a
  // word of bits for each side, with nothing compared. `last` is the span of the last of them.
  void AppendOverflows(int32_t rows, int32_t leftStep, uint64_t left, int32_t rightStep, uint64_t right, PDISpan last);

  PDISpan lastSpan() const { return {left_.x, right_.x}; }
  bool isUpright() const { return left_.IsUpright() && right_.IsUpright(); }

  // Draws the candidate and uses it up.
  DLStatus Emit(DLRenderer& target);

 private:
  // A side moves by one of two neighbouring steps from each row to the next.
  struct Side {
    int32_t firstX;
    int32_t x;
    int32_t firstStep;
    int32_t otherStep;                  // the same as firstStep until another has been met
    int32_t smallerStep;                // of the two
    uint32_t stepSpread;                // 1 once another has been met, else 0
    std::array<uint8_t, 64> tookOther;  // one bit for each step, laid out as in DLTrapezoid

    void Start(int32_t column);
    bool IsUpright() const { return firstStep == 0 && otherStep == 0; }
    // The step is one that the side has taken before: one subtraction and one comparison, with no branch on which.
    bool HasTaken(int32_t step) const { return static_cast<uint32_t>(step - smallerStep) <= stepSpread; }
    bool CanTakeFirstStepTo(int32_t column) const;
    void TakeFirstStepTo(int32_t column);
    // After the first step: the step to `column` is one of the two, or the first of the other two that may join it.
    bool CanStepTo(int32_t column) const;
    void StepTo(int32_t column, uint32_t bit);
    // Every step of `step` or one more can follow: both are the side's two, or it has taken only one of them so far.
    bool CanTakeOverflows(int32_t step) const;
    // Adds the rows of the error-term overflows of steps of `step` or one more, the first of them at `firstBit` of the
    // stream.
    void TakeOverflows(int32_t step, int32_t rows, uint64_t overflows, uint32_t firstBit);
    // Rewrites the bits so that a set one means a step of one more than the smaller. Null when all steps are alike.
    const uint8_t* FinishSteps(uint32_t firstBit, size_t bytes);
  };

  // The rows that Append's common path does not take.
  bool AppendOther(PDISpan span);

  int32_t y_;
  int32_t rows_;
  Side left_;
  Side right_;
};

// Inlined for the rows of gradients' bands, which nearly all take steps that both sides have taken before, and so only
// add a bit to each stream: StepTo without its tests. A zero bit is zero already, or never read. Which of its two steps
// a side takes follows no pattern that a predictor learns, so both sides are tested at once, in one branch that is
// nearly always taken.
inline bool PDITrapCandidate::Append(PDISpan span) {
  if (rows_ > 1 && rows_ < kMaxSlantedRows) {
    const int32_t left = span.x0 - left_.x;
    const int32_t right = span.x1 - right_.x;
    if (int{left_.HasTaken(left)} & int{right_.HasTaken(right)}) {
      const auto bit = static_cast<uint32_t>((y_ & 7) + rows_++ - 1);
      left_.tookOther[bit / 8] |= static_cast<uint8_t>((left != left_.firstStep) << bit % 8);
      right_.tookOther[bit / 8] |= static_cast<uint8_t>((right != right_.firstStep) << bit % 8);
      left_.x = span.x0;
      right_.x = span.x1;
      return true;
    }
  }
  return AppendOther(span);
}

// Keeps its buffers from one shape to the next.
class PDISpanMerger {
 public:
  explicit PDISpanMerger(PMPool& pool);

  // Starts a shape. The origin is subtracted from all coordinates.
  void Begin(DLRenderer& target, BasicPoint<int32_t> origin);
  PDIError Add(const PDIRows& rows);
  // Draws what is still open.
  PDIError Flush();

 private:
  using Slot = uint32_t;

  PDISpan OnTarget(PDISpan span) const { return {span.x0 - origin_.x, span.x1 - origin_.x}; }
  PDIError MakeRoom(size_t spanCount);
  PDIError AddRow(int32_t y, std::span<const PDISpan> spans);
  // The rest of the row from `above` and `spans` on, where a span does not continue the one above it. Out of line, so
  // that the common path of a row stays small.
  [[gnu::noinline]] PDIError Regroup(int32_t y, const Slot* above, std::span<const PDISpan> spans);
  // Closes the open candidates from `above` on whose last spans end before column x - 1, and moves `above` past them.
  PDIError CloseEndingBefore(const Slot*& above, int32_t x);
  PDIError Continue(PDITrapCandidate& candidate, int32_t y, PDISpan span);
  PDIError Lengthen(PDITrapCandidate& candidate, int32_t y0, int32_t y1);
  PDIError Close(Slot slot);

  DLRenderer* target_ = nullptr;
  BasicPoint<int32_t> origin_;
  int32_t nextRow_ = 0;
  PoolVector<PDITrapCandidate> candidates_;
  PoolVector<Slot> open_;  // from left to right; all end in the row before nextRow_
  PoolVector<Slot> stillOpen_;
  PoolVector<Slot> unused_;
};

}  // namespace inkcount
