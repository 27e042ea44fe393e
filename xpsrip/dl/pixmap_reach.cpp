#include "xpsrip/dl/pixmap_reach.h"

#include <algorithm>

#include "xpsrip/base/checked.h"

namespace inkcount {

DLReach::DLReach(const PixelBox& band)
    : band_(band),
      cellWidth_(32 * std::max(1, CeilDiv(CeilDiv(band.width(), 32), kMaxColumns))),
      cellHeight_(std::max(8, CeilDiv(band.height(), kMaxRows))) {}

// The bits from the first column to the last, word by word.
std::array<uint64_t, DLReach::kRowWords> DLReach::ColumnBits(int32_t firstColumn, int32_t lastColumn) {
  std::array<uint64_t, kRowWords> columns = {};
  for (int word = firstColumn / kWordCells; word <= lastColumn / kWordCells; ++word) {
    const int from = std::max(firstColumn - word * kWordCells, 0);
    const int to = std::min(lastColumn - word * kWordCells, kWordCells - 1);
    columns[word] = (~uint64_t{0} >> (kWordCells - 1 - to)) & (~uint64_t{0} << from);
  }
  return columns;
}

bool DLReach::Covers(int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn) const {
  const std::array<uint64_t, kRowWords> columns = ColumnBits(firstColumn, lastColumn);
  for (int32_t row = firstRow; row <= lastRow; ++row) {
    for (int word = 0; word < kRowWords; ++word) {
      if ((cells_[row * kRowWords + word] & columns[word]) != columns[word]) return false;
    }
  }
  return true;
}

void DLReach::Add(const PixelBox& mark) {
  const PixelBox box = mark.Intersect(band_);
  if (box.empty()) return;
  reached_ = true;
  const int32_t firstColumn = ColumnOf(box.x0), lastColumn = ColumnOf(box.x1);
  const std::array<uint64_t, kRowWords> columns = ColumnBits(firstColumn, lastColumn);
  for (int32_t row = RowOf(box.y0); row <= RowOf(box.y1); ++row) {
    for (int word = firstColumn / kWordCells; word <= lastColumn / kWordCells; ++word) {
      cells_[row * kRowWords + word] |= columns[word];
    }
  }
}

}  // namespace inkcount
