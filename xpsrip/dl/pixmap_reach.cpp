/*
 * Divides a band into a grid of cells and records in bit masks which cells marks have touched,
 * which are wholly painted over, and which still belong to a single fill. Marks come in through
 * the Add methods in painting order: each one can take cells away from earlier fills, and an erase
 * cancels every cover recorded before it. The ForEach methods then turn the masks back into pixel
 * boxes clipped to the band and the area asked for. Spared derives a second reach in which a fill
 * keeps one sample cell and its other cells are reported by ForEachUniform instead.
 */
#include "xpsrip/dl/pixmap_reach.h"

#include <algorithm>
#include <bit>

#include "xpsrip/base/checked.h"

namespace inkcount {

// Cells are whole multiples of 32 columns and at least 8 rows high, and grow just enough for the
// band to fit in kMaxColumns by kMaxRows. A band of twice kMaxColumns words gets cells 64 wide.
DLReach::DLReach(const PixelBox& band)
    : band_(band),
      cellWidth_(32 * std::max(1, CeilDiv(CeilDiv(band.width(), 32), kMaxColumns))),
      cellHeight_(std::max(8, CeilDiv(band.height(), kMaxRows))) {}

DLReach DLReach::Whole(const PixelBox& band) {
  DLReach reach(band);
  reach.Add(band);
  return reach;
}

// Covers are kept, so ForEachErased still leaves them out; the fills are not carried over, so
// nothing is reported as uniform.
DLReach DLReach::Everywhere() const {
  DLReach everywhere = Whole(band_);
  everywhere.covered_ = covered_;
  everywhere.anyCovered_ = anyCovered_;
  return everywhere;
}

PixelBox DLReach::CellBox(int32_t row, int32_t firstColumn, int32_t lastColumn) const {
  return BoxOf({row, row, firstColumn, lastColumn});
}

// Boxes include their last column and row. The last cells may stick out past the band, so visitors
// get this box only after clipping.
PixelBox DLReach::BoxOf(const CellSpan& span) const {
  const int32_t width = cellWidth_.divisor(), height = cellHeight_.divisor();
  return {band_.x0 + span.firstColumn * width, band_.y0 + span.firstRow * height,
          band_.x0 + (span.lastColumn + 1) * width - 1, band_.y0 + (span.lastRow + 1) * height - 1};
}

// The word must overlap the columns, or the shifts go out of range. Columns 60 to 70 give bits 60
// to 63 of word 0 and bits 0 to 6 of word 1.
uint64_t DLReach::WordBits(int word, int32_t firstColumn, int32_t lastColumn) {
  const int from = std::max(firstColumn - word * kWordCells, 0);
  const int to = std::min(lastColumn - word * kWordCells, kWordCells - 1);
  return (~uint64_t{0} >> (kWordCells - 1 - to)) & (~uint64_t{0} << from);
}

// The bits from the first column to the last, word by word.
std::array<uint64_t, DLReach::kRowWords> DLReach::ColumnBits(int32_t firstColumn, int32_t lastColumn) {
  std::array<uint64_t, kRowWords> columns = {};
  for (int word = firstColumn / kWordCells; word <= lastColumn / kWordCells; ++word) {
    columns[word] = WordBits(word, firstColumn, lastColumn);
  }
  return columns;
}

bool DLReach::AllSet(const Cells& cells, int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn) {
  const std::array<uint64_t, kRowWords> columns = ColumnBits(firstColumn, lastColumn);
  for (int32_t row = firstRow; row <= lastRow; ++row) {
    for (int word = 0; word < kRowWords; ++word) {
      if ((cells[row * kRowWords + word] & columns[word]) != columns[word]) return false;
    }
  }
  return true;
}

template <class Visit>
void DLReach::ForEachRun(const Cells& cells, int32_t row, const std::array<uint64_t, kRowWords>& columns, Visit visit) {
  // Chosen so that no column equals last + 1 at the start, which makes the first run open a new
  // one.
  int32_t first = -1, last = -2;
  for (int word = 0; word < kRowWords; ++word) {
    for (uint64_t bits = cells[row * kRowWords + word] & columns[word]; bits != 0;) {
      const int start = std::countr_zero(bits);
      const int length = std::countr_one(bits >> start);
      const int32_t from = word * kWordCells + start;
      // A run that goes on from the previous word is joined to it: 60 to 63 and then 64 to 70 are
      // visited once, as 60 to 70.
      if (from != last + 1) {
        if (first >= 0) visit(first, last);
        first = from;
      }
      last = from + length - 1;
      // A shift by the full width of the word is undefined, so a run that reaches the top bit ends
      // the word here.
      bits = start + length == kWordCells ? 0 : bits & ~uint64_t{0} << (start + length);
    }
  }
  if (first >= 0) visit(first, last);
}

void DLReach::ForEachBox(const PixelBox& area, FunctionRef<void(const PixelBox&)> visit) const {
  ForEachBoxOf(cells_, area, visit);
}

void DLReach::ForEachErased(const PixelBox& area, FunctionRef<void(const PixelBox&)> visit) const {
  if (!anyCovered_) return ForEachBoxOf(cells_, area, visit);
  Cells erased;
  for (size_t word = 0; word < erased.size(); ++word) erased[word] = cells_[word] & ~covered_[word];
  ForEachBoxOf(erased, area, visit);
}

void DLReach::ForEachCovered(const PixelBox& area, FunctionRef<void(const PixelBox&)> visit) const {
  if (!anyCovered_) return;
  Cells covered;
  // Spared takes cells out of cells_ but leaves covered_ as it was, so both masks are needed.
  for (size_t word = 0; word < covered.size(); ++word) covered[word] = cells_[word] & covered_[word];
  ForEachBoxOf(covered, area, visit);
}

void DLReach::ForEachBoxOf(const Cells& cells, const PixelBox& area, FunctionRef<void(const PixelBox&)> visit) const {
  const PixelBox within = area.Intersect(band_);
  if (within.empty() || !reached_) return;
  const int32_t firstColumn = ColumnOf(within.x0), lastColumn = ColumnOf(within.x1);
  // In one piece.
  if (AllSet(cells, RowOf(within.y0), RowOf(within.y1), firstColumn, lastColumn)) return visit(within);
  const std::array<uint64_t, kRowWords> columns = ColumnBits(firstColumn, lastColumn);
  for (int32_t row = RowOf(within.y0); row <= RowOf(within.y1); ++row) {
    ForEachRun(cells, row, columns,
               [&](int32_t first, int32_t last) { visit(CellBox(row, first, last).Intersect(within)); });
  }
}

// Passes each box together with the position of the pixel whose colour it shares. Those positions
// are set by Spared.
void DLReach::ForEachUniform(const PixelBox& area, FunctionRef<void(const PixelBox&, int32_t, int32_t)> visit) const {
  const PixelBox within = area.Intersect(band_);
  if (within.empty() || fillsInUse_ == 0) return;
  const std::array<uint64_t, kRowWords> columns = ColumnBits(ColumnOf(within.x0), ColumnOf(within.x1));
  for (int fill = 0; fill < kFills; ++fill) {
    if (!(fillsInUse_ >> fill & 1)) continue;
    for (int32_t row = RowOf(within.y0); row <= RowOf(within.y1); ++row) {
      ForEachRun(fills_[fill], row, columns, [&](int32_t first, int32_t last) {
        visit(CellBox(row, first, last).Intersect(within), sampleX_[fill], sampleY_[fill]);
      });
    }
  }
}

DLReach::CellSpan DLReach::Touched(const PixelBox& box) const {
  return {RowOf(box.y0), RowOf(box.y1), ColumnOf(box.x0), ColumnOf(box.x1)};
}

// A cell cut by the band's edge is whole where the box reaches that edge.
DLReach::CellSpan DLReach::Within(const PixelBox& box) const {
  // With 32-pixel cells and a band from 0 to 99, a box from 10 to 70 holds only column 1. One from
  // 10 to 99 holds columns 1 to 3, though column 3 would run to 127. A box that holds no whole
  // cell gives a last index below the first, an empty span.
  const auto last = [](int32_t end, int32_t bandEnd, int32_t origin, const FixedDivisor& size) {
    return end == bandEnd ? size.Divide(end - origin) : size.Divide(end - origin + 1) - 1;
  };
  return {cellHeight_.DivideUp(box.y0 - band_.y0), last(box.y1, band_.y1, band_.y0, cellHeight_),
          cellWidth_.DivideUp(box.x0 - band_.x0), last(box.x1, band_.x1, band_.x0, cellWidth_)};
}

// A column of words at a time: at the lower levels a row of cells is a single word.
template <class Apply>
void DLReach::ForEachWord(const CellSpan& span, Apply apply) {
  for (int word = span.firstColumn / kWordCells; word <= span.lastColumn / kWordCells; ++word) {
    const uint64_t bits = WordBits(word, span.firstColumn, span.lastColumn);
    for (int32_t row = span.firstRow; row <= span.lastRow; ++row) apply(row * kRowWords + word, bits);
  }
}

void DLReach::Set(Cells& cells, const CellSpan& span) {
  ForEachWord(span, [&](int32_t index, uint64_t bits) { cells[index] |= bits; });
}

void DLReach::Add(const PixelBox& mark) {
  const PixelBox box = mark.Intersect(band_);
  // Cells inside these two boxes are already reached and belong to no fill, so there is nothing to
  // update. Two are kept so that marks alternating between two places are both caught.
  if (box.empty() || lastAdded_[0].Contains(box) || lastAdded_[1].Contains(box)) return;
  reached_ = true;
  const CellSpan span = Touched(box);
  // The whole cells are remembered rather than the mark, so a later mark elsewhere in the same
  // cells is skipped too.
  lastAdded_ = {BoxOf(span), lastAdded_[0]};
  if (fillsInUse_ == 0) return Set(cells_, span);
  // What the mark paints over is no longer one fill's alone. A fill that is not in use has no cells to lose.
  ForEachWord(span, [&](int32_t index, uint64_t bits) {
    cells_[index] |= bits;
    for (Cells& fill : fills_) fill[index] &= ~bits;
  });
}

void DLReach::FreeEmptyFills() {
  for (int fill = 0; fill < kFills; ++fill) {
    const bool empty = std::all_of(fills_[fill].begin(), fills_[fill].end(), [](uint64_t word) { return word == 0; });
    if (empty) fillsInUse_ &= ~(1 << fill);
  }
}

// Every touched cell becomes reached, but only those wholly inside the rectangle become covered;
// these are returned. Add must run even when there are none.
DLReach::CellSpan DLReach::AddCovering(const PixelBox& rect) {
  const PixelBox box = rect.Intersect(band_);
  Add(box);
  const CellSpan whole = box.empty() ? CellSpan{0, -1, 0, -1} : Within(box);
  if (!whole.empty()) {
    Set(covered_, whole);
    anyCovered_ = true;
  }
  return whole;
}

void DLReach::AddCover(const PixelBox& rect) { AddCovering(rect); }

void DLReach::AddErase(const PixelBox& box) {
  Add(box);
  // Covers are dropped across the whole band, not just in the box.
  covered_ = {};
  anyCovered_ = false;
}

void DLReach::AddFill(const PixelBox& rect) {
  const CellSpan whole = AddCovering(rect);
  if (whole.empty()) return;
  // Later marks may have emptied a fill without releasing its slot, so slots are reclaimed when
  // all are taken. The lowest clear bit is the free slot: 0b1011 gives 2.
  if (std::countr_one(fillsInUse_) >= kFills) FreeEmptyFills();
  const int fill = std::countr_one(fillsInUse_);
  // Without a slot the rectangle still counts as a cover and is painted like any other mark.
  if (fill >= kFills) return;
  Set(fills_[fill], whole);
  lastAdded_ = {};  // Their cells may now be the fill's.
  fillsInUse_ |= 1 << fill;
}

DLReach DLReach::Spared(const PixelBox& area) const {
  DLReach spared(band_);
  spared.reached_ = reached_;
  spared.cells_ = cells_;
  spared.covered_ = covered_;
  spared.anyCovered_ = anyCovered_;
  const PixelBox within = area.Intersect(band_);
  if (within.empty()) return spared;
  for (int fill = 0; fill < kFills; ++fill) {
    if (!(fillsInUse_ >> fill & 1)) continue;
    const Cells& cells = fills_[fill];
    // The fill's first remaining cell, by row and then column, serves as the sample.
    const auto first = std::find_if(cells.begin(), cells.end(), [](uint64_t word) { return word != 0; });
    if (first == cells.end()) continue;
    const auto index = static_cast<int32_t>(first - cells.begin());
    const int32_t row = index / kRowWords;
    const int32_t column = index % kRowWords * kWordCells + std::countr_zero(*first);
    const PixelBox sample = CellBox(row, column, column);
    // The sample's colour must be delivered with the area.
    if (!within.Contains(sample.x0, sample.y0)) continue;

    Cells& others = spared.fills_[fill];
    others = cells;
    // The sample is the lowest set bit, so 0b10110 & 0b10101 leaves 0b10100. It stays in cells_
    // and is painted normally.
    others[index] &= *first - 1;  // All but the sample.
    for (size_t word = 0; word < others.size(); ++word) spared.cells_[word] &= ~others[word];
    spared.sampleX_[fill] = sample.x0;
    spared.sampleY_[fill] = sample.y0;
    spared.fillsInUse_ |= 1 << fill;
  }
  return spared;
}

}  // namespace inkcount
