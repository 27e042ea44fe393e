#include "xpsrip/dl/pixmap_reach.h"

#include <algorithm>

#include "xpsrip/base/checked.h"

namespace inkcount {

DLReach::DLReach(const PixelBox& band)
    : band_(band),
      cellWidth_(32 * std::max(1, CeilDiv(CeilDiv(band.width(), 32), kMaxColumns))),
      cellHeight_(std::max(8, CeilDiv(band.height(), kMaxRows))) {}

void DLReach::Add(const PixelBox& mark) {
  const PixelBox box = mark.Intersect(band_);
  if (box.empty()) return;
  reached_ = true;
  const int32_t firstColumn = ColumnOf(box.x0), lastColumn = ColumnOf(box.x1);
  for (int32_t row = RowOf(box.y0); row <= RowOf(box.y1); ++row) {
    uint64_t* cells = cells_.data() + row * kRowWords;
    for (int32_t column = firstColumn; column <= lastColumn; ++column) {
      cells[column / kWordCells] |= uint64_t{1} << (column % kWordCells);
    }
  }
}

}  // namespace inkcount
