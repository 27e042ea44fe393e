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
    rowBytes_ = rowBytes;
    for (size_t i = 0; i < ToSize(rowCount_); ++i) table_[i] = table_[i + rowCount_] = rows_.data() + i * rowBytes;
    return true;
  }

  // Where source row `y` is kept; it takes the place of the row one ring's length before it.
  uint8_t* row(int32_t y) {
    uint8_t* own = rows_.data() + y % rowCount_ * rowBytes_;
    Show(y, own);
    return own;
  }
  // Shows source row `y` from memory that stays unchanged until the image has been converted, in place of a copy.
  void Lend(int32_t y, const uint8_t* row) { Show(y, row); }

  // Entry k is source row `firstRow` + k.
  const uint8_t* const* window(int32_t firstRow) const { return &table_[firstRow % rowCount_]; }
  // The top-left pixel of a box of source pixels.
  const uint8_t* corner(const PixelBox& box, size_t pixelBytes) const { return *window(box.y0) + box.x0 * pixelBytes; }

 private:
  void Show(int32_t y, const uint8_t* row) { table_[y % rowCount_] = table_[y % rowCount_ + rowCount_] = row; }

  int32_t rowCount_ = 0;
  size_t rowBytes_ = 0;
  PoolVector<const uint8_t*> table_;
  PoolVector<uint8_t> rows_;
};

}  // namespace inkcount
