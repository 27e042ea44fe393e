// The last few decoded rows of an image. The table of row pointers goes round the ring twice, so any window of rows is
// contiguous in it: a converter indexes rows with no modulo, and moving the window copies nothing.
#pragma once

#include <cstdint>

#include "xpsrip/base/box.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

class IMGRowRing {
 public:
  explicit IMGRowRing(PMPool& pool) : table_(pool), rows_(pool) {}

  // In this order.
  [[nodiscard]] bool AllocateTable(int32_t rowCount) {
    rowCount_ = rowCount;
    return table_.ResizeUninitialized(SizeProduct(2, rowCount));
  }
  [[nodiscard]] bool AllocateRows(size_t rowBytes) {
    if (!rows_.ResizeUninitialized(SizeProduct(rowCount_, rowBytes))) return false;
    for (size_t i = 0; i < table_.size(); ++i) table_[i] = rows_.data() + i % rowCount_ * rowBytes;
    return true;
  }

  // Where source row `y` is kept; it takes the place of the row one ring's length before it.
  uint8_t* row(int32_t y) { return table_[y % rowCount_]; }

  // Entry k is source row `firstRow` + k.
  const uint8_t* const* window(int32_t firstRow) const { return &table_[firstRow % rowCount_]; }
  // The top-left pixel of a box of source pixels.
  const uint8_t* corner(const PixelBox& box, size_t pixelBytes) const { return *window(box.y0) + box.x0 * pixelBytes; }

 private:
  int32_t rowCount_ = 0;
  PoolVector<uint8_t*> table_;
  PoolVector<uint8_t> rows_;
};

}  // namespace inkcount
