// The trapezoid primitive, and the one place where its edges are stepped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "xpsrip/base/box.h"

namespace inkcount {

// Rows y to y + rows - 1, each from the left edge to the right edge inclusive; a row whose edges have crossed is
// empty. After every row but the last an edge moves by its delta plus that row's step bit. The bit of row r is bit
// r & 7 of byte (r >> 3) - (y >> 3) of the stream; a null stream has only zeros. The streams are borrowed.
struct DLTrapezoid {
  int32_t y = 0;
  int32_t xl = 0;
  int32_t xr = 0;
  int32_t rows = 0;
  int32_t dxl = 0;
  int32_t dxr = 0;
  const uint8_t* leftSteps = nullptr;
  const uint8_t* rightSteps = nullptr;

  int32_t lastRow() const { return SaturateCast<int32_t>(int64_t{y} + rows - 1); }

  // The bytes of each stream that are ever read.
  size_t stepBytes() const { return rows < 2 ? 0 : static_cast<size_t>((int64_t{y & 7} + rows + 6) >> 3); }

  // The part on rows top to bottom; it has no rows when there is none. Skipped rows cost a bit count, not a walk.
  DLTrapezoid Slice(int32_t top, int32_t bottom) const;

  // The box between the left edge's leftmost and the right edge's rightmost column.
  PixelBox Bounds() const;

  // True when the right edge keeps its distance from the left on every row: the same delta and the same steps. Such
  // an edge need not be stepped; a stream's bits past its last step may make this false, never wrongly true.
  bool HasParallelEdges() const {
    if (rows < 2) return true;
    if (dxl != dxr || (leftSteps == nullptr) != (rightSteps == nullptr)) return false;
    return leftSteps == rightSteps || SameSteps();
  }

  // The bytes of the two streams that are ever read are equal; neither stream is null.
  bool SameSteps() const;

  // Which edges a walk steps: with kParallel, which HasParallelEdges allows, the right edge is the left one moved.
  enum class Edges { kBoth, kParallel };

  // Calls visit(left, right) with the edges of every row from the top down, less `origin`. Inlined, like ForEachSpan.
  template <Edges kEdges, class RowFn>
  [[gnu::always_inline]] inline void ForEachRow(int64_t origin, RowFn&& visit) const;

  // Calls span(y, x0, x1) for every row that has pixels within `bounds`, cut to them, from the top down. Inlined, so
  // that what the span's store needs stays in registers however its rows may alias it.
  template <class SpanFn>
  [[gnu::always_inline]] inline void ForEachSpan(const PixelBox& bounds, SpanFn&& span) const;
};

// Reads a step stream a group of rows at a time, the bit of the first row of the group lowest, and no byte before one
// of its bits is asked for: the stream of a one-row slice may point past the end. A null stream reads as zeros. Every
// row of a walk then costs a shift and an add for each stream, and only every group a few loads.
class DLStepBits {
 public:
  // With up to 7 bits of a first byte skipped, the bits of a group lie in no more than 8 bytes.
  static constexpr int kMost = 56;

  DLStepBits(const uint8_t* steps, int32_t y) : next_(steps), skipped_(static_cast<uint32_t>(y & 7)) {}

  // The bits of the next `count` steps, 0 to kMost; those above them are not cleared.
  [[gnu::always_inline]] uint64_t Take(int count) {
    if (!next_ || count == 0) return 0;
    const uint32_t end = skipped_ + static_cast<uint32_t>(count);
    uint64_t bits = 0;
    for (uint32_t i = 0, bytes = (end + 7) >> 3; i < bytes; ++i) bits |= uint64_t{next_[i]} << 8 * i;
    bits >>= skipped_;
    next_ += end >> 3;
    skipped_ = end & 7;
    return bits;
  }

 private:
  const uint8_t* next_;
  uint32_t skipped_;
};

template <DLTrapezoid::Edges kEdges, class RowFn>
void DLTrapezoid::ForEachRow(int64_t origin, RowFn&& visit) const {
  constexpr bool kParallel = kEdges == Edges::kParallel;
  DLStepBits leftBits(leftSteps, y);
  DLStepBits rightBits(kParallel ? nullptr : rightSteps, y);
  const int64_t width = int64_t{xr} - xl;
  const int64_t leftDelta = dxl;
  const int64_t rightDelta = dxr;
  int64_t left = xl - origin;
  int64_t right = xr - origin;
  for (int32_t remaining = rows; remaining > 0;) {
    // The last row of all takes no step; the one after it is worked out from a zero and never used.
    const int count = std::min(remaining, DLStepBits::kMost);
    remaining -= count;
    const int steps = remaining > 0 ? count : count - 1;
    uint64_t leftSet = leftBits.Take(steps);
    uint64_t rightSet = rightBits.Take(steps);
    for (int i = count; i > 0; --i) {
      visit(left, kParallel ? left + width : right);
      left += leftDelta + static_cast<int64_t>(leftSet & 1);
      leftSet >>= 1;
      if constexpr (!kParallel) {
        right += rightDelta + static_cast<int64_t>(rightSet & 1);
        rightSet >>= 1;
      }
    }
  }
}

template <class SpanFn>
void DLTrapezoid::ForEachSpan(const PixelBox& bounds, SpanFn&& span) const {
  // A slice ends on the last coordinate, as lastRow does; the count of rows goes on past the last.
  const bool whole = y >= bounds.y0 && int64_t{y} + rows - 1 <= bounds.y1;
  const DLTrapezoid part = whole ? *this : Slice(bounds.y0, bounds.y1);
  int64_t row = part.y;
  part.ForEachRow<Edges::kBoth>(0, [&](int64_t left, int64_t right) {
    const int64_t x0 = std::max<int64_t>(left, bounds.x0);
    const int64_t x1 = std::min<int64_t>(right, bounds.x1);
    if (x0 <= x1) span(static_cast<int32_t>(row), static_cast<int32_t>(x0), static_cast<int32_t>(x1));
    ++row;
  });
}

}  // namespace inkcount
