// The trapezoid primitive, and the one place where its edges are stepped.
#pragma once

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

  // Calls span(y, x0, x1) for every row that has pixels within `bounds`, cut to them, from the top down. Inlined, so
  // that what the span's store needs stays in registers however its rows may alias it.
  template <class SpanFn>
  [[gnu::always_inline]] inline void ForEachSpan(const PixelBox& bounds, SpanFn&& span) const;
};

// Reads a step stream from a row's bit on, a byte at a time, and no byte before one of its bits is asked for: the
// stream of a one-row slice may point past the end. A null stream reads as zeros.
class DLStepReader {
 public:
  DLStepReader(const uint8_t* steps, int32_t y)
      : next_(steps ? steps : &kNoSteps), stride_(steps ? 1 : 0), skipped_(static_cast<uint32_t>(y & 7)) {}

  // The bit of the next step.
  uint32_t Next() {
    if (bits_ == 1) {
      bits_ = (*next_ | 0x100u) >> skipped_;
      skipped_ = 0;
      next_ += stride_;
    }
    const uint32_t bit = bits_ & 1;
    bits_ >>= 1;
    return bit;
  }

 private:
  static constexpr uint8_t kNoSteps = 0;

  const uint8_t* next_;
  ptrdiff_t stride_;
  uint32_t skipped_;
  uint32_t bits_ = 1;  // those of the byte not yet read, below a one
};

template <class SpanFn>
void DLTrapezoid::ForEachSpan(const PixelBox& bounds, SpanFn&& span) const {
  const DLTrapezoid part = y >= bounds.y0 && lastRow() <= bounds.y1 ? *this : Slice(bounds.y0, bounds.y1);
  if (part.rows < 1) return;
  const int32_t last = part.lastRow();
  DLStepReader leftBits(part.leftSteps, part.y);
  DLStepReader rightBits(part.rightSteps, part.y);
  int64_t left = part.xl;
  int64_t right = part.xr;
  for (int32_t row = part.y;; ++row) {
    const int64_t x0 = std::max<int64_t>(left, bounds.x0);
    const int64_t x1 = std::min<int64_t>(right, bounds.x1);
    if (x0 <= x1) span(row, static_cast<int32_t>(x0), static_cast<int32_t>(x1));
    if (row == last) break;
    left += int64_t{part.dxl} + leftBits.Next();
    right += int64_t{part.dxr} + rightBits.Next();
  }
}

}  // namespace inkcount
