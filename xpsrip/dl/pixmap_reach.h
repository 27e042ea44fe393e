// Where the marks of a band can have painted, in a grid of cells over the band.
//
// A reader that takes the tags with the pixels reads no pixel whose tag is 0, and outside the cells every tag is 0. On
// a page of text most of a band is paper that no mark comes near, and erasing it was half of all the work of the page;
// so a band renderer given a reach erases only the cells. One box around the marks would not do: a line of text spans
// the band from margin to margin.
#pragma once

#include <array>
#include <cstdint>

#include "xpsrip/base/box.h"

namespace inkcount {

class DLReach {
 public:
  // Nothing is reached yet within the band, whose left edge is a multiple of 32. Cells are 32 columns wide and 8 rows
  // high, or as much larger as a band needs to have at most kMaxColumns by kMaxRows of them.
  explicit DLReach(const PixelBox& band);

  void Add(const PixelBox& mark);

  // Calls visit(PixelBox) for the reached cells within `area`, cut to it, a run of cells along a row of cells at a
  // time.
  template <class Visit>
  void ForEachBox(const PixelBox& area, Visit visit) const;

 private:
  static constexpr int kWordCells = 64;
  static constexpr int kRowWords = 4;
  static constexpr int32_t kMaxColumns = kWordCells * kRowWords;
  static constexpr int32_t kMaxRows = 16;

  int32_t ColumnOf(int32_t x) const { return (x - band_.x0) / cellWidth_; }
  int32_t RowOf(int32_t y) const { return (y - band_.y0) / cellHeight_; }
  bool Test(int32_t row, int32_t column) const {
    return cells_[row * kRowWords + column / kWordCells] >> (column % kWordCells) & 1;
  }
  static std::array<uint64_t, kRowWords> ColumnBits(int32_t firstColumn, int32_t lastColumn);
  // Every cell of those rows and columns is reached.
  bool Covers(int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn) const;

  PixelBox band_;
  int32_t cellWidth_;
  int32_t cellHeight_;
  bool reached_ = false;
  std::array<uint64_t, kMaxRows* kRowWords> cells_ = {};  // Rows of cells, a bit each.
};

template <class Visit>
void DLReach::ForEachBox(const PixelBox& area, Visit visit) const {
  const PixelBox within = area.Intersect(band_);
  if (within.empty() || !reached_) return;
  const int32_t firstColumn = ColumnOf(within.x0), lastColumn = ColumnOf(within.x1);
  if (Covers(RowOf(within.y0), RowOf(within.y1), firstColumn, lastColumn)) return visit(within);  // In one piece.
  for (int32_t row = RowOf(within.y0); row <= RowOf(within.y1); ++row) {
    const int32_t top = band_.y0 + row * cellHeight_;
    for (int32_t column = firstColumn; column <= lastColumn; ++column) {
      if (!Test(row, column)) continue;
      const int32_t first = column;
      while (column < lastColumn && Test(row, column + 1)) ++column;
      const PixelBox cells{band_.x0 + first * cellWidth_, top, band_.x0 + (column + 1) * cellWidth_ - 1,
                           top + cellHeight_ - 1};
      visit(cells.Intersect(within));
    }
  }
}

}  // namespace inkcount
