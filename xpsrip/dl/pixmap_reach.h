// Where the marks of a band can have painted, in a grid of cells over the band.
//
// A reader that takes the tags with the pixels reads no pixel whose tag is 0, and outside the cells every tag is 0. On
// a page of text most of a band is paper that no mark comes near, and erasing it was half of all the work of the page;
// so a band renderer given a reach erases only the cells. One box around the marks would not do: a line of text spans
// the band from margin to margin.
//
// Most pages also lay one opaque rectangle under all else, and many a band is that rectangle and a few lines of text.
// So the reach also knows the cells that an opaque solid fill covers whole and that no later mark reaches: each holds
// that fill's pixel alone. A reader told of them (see Spared) has one of them written, reads its colour, and spares
// the memory of the others, which are neither written nor read.
//
// A cell that an opaque mark covers whole, a fill or a plain image, needs no erase before that mark either: whatever
// the erase left there is painted over. A page of image tiles is such cells from edge to edge.
#pragma once

#include <array>
#include <cstdint>

#include "xpsrip/base/box.h"
#include "xpsrip/base/checked.h"
#include "xpsrip/base/function_ref.h"

namespace inkcount {

// What a band renderer keeps within a reach.
enum class DLReachUse : uint8_t {
  kErase,  // Its erases.
  kAll,    // Its rectangles too, for a reader that reads nothing outside the reach.
};

class DLReach {
 public:
  // Nothing is reached yet within the band, whose left edge is a multiple of 32. Cells are 32 columns wide and 8 rows
  // high, or as much larger as a band needs to have at most kMaxColumns by kMaxRows of them.
  explicit DLReach(const PixelBox& band);
  // Every cell of the band is reached.
  static DLReach Whole(const PixelBox& band);
  // Every cell of the band is reached, and this reach's marks cover what they cover: for a reader of every pixel.
  DLReach Everywhere() const;

  void Add(const PixelBox& mark);
  // The same for a mark that replaces every pixel of the rectangle, whatever lay beneath.
  void AddCover(const PixelBox& rect);
  // The same for a rectangle that a fill paints with one opaque pixel throughout, replacing what lay beneath.
  void AddFill(const PixelBox& rect);
  // The same for an erase that follows other marks: it erases also the cells that they cover.
  void AddErase(const PixelBox& box);

  // The reach for a reader of `area` that is told of uniform cells: it holds the reached cells less those of each fill
  // but one, which ForEachUniform lists. Each fill keeps the top left cell that shows within the area.
  DLReach Spared(const PixelBox& area) const;
  // It has uniform cells that are not written.
  bool spares() const { return fillsInUse_ != 0; }

  // Calls visit(PixelBox) for the reached cells within `area`, cut to it, a run of cells along a row of cells at a
  // time.
  void ForEachBox(const PixelBox& area, FunctionRef<void(const PixelBox&)> visit) const;
  // The same for the reached cells that an erase must set: those that no later mark covers whole.
  void ForEachErased(const PixelBox& area, FunctionRef<void(const PixelBox&)> visit) const;
  // The same for the others, which the marks that cover them must paint.
  void ForEachCovered(const PixelBox& area, FunctionRef<void(const PixelBox&)> visit) const;
  // Calls visit(PixelBox, int32_t x, int32_t y) for the runs of spared cells within `area`, cut to it: each of their
  // pixels equals pixel (x, y), which is reached. Only a reach made by Spared has such cells.
  void ForEachUniform(const PixelBox& area, FunctionRef<void(const PixelBox&, int32_t, int32_t)> visit) const;

 private:
  static constexpr int kWordCells = 64;
  static constexpr int kRowWords = 4;
  static constexpr int32_t kMaxColumns = kWordCells * kRowWords;
  static constexpr int32_t kMaxRows = 16;
  // Fills followed at once; a further one reaches its cells as any mark does.
  static constexpr int kFills = 3;
  using Cells = std::array<uint64_t, kMaxRows * kRowWords>;  // Rows of cells, a bit each.

  struct CellSpan {
    int32_t firstRow, lastRow, firstColumn, lastColumn;
    bool empty() const { return firstRow > lastRow || firstColumn > lastColumn; }
  };

  // Of a place within the band.
  int32_t ColumnOf(int32_t x) const { return cellWidth_.Divide(x - band_.x0); }
  int32_t RowOf(int32_t y) const { return cellHeight_.Divide(y - band_.y0); }
  // Calls visit(first, last) for each run of cells of the row that are set among the columns.
  template <class Visit>
  static void ForEachRun(const Cells& cells, int32_t row, const std::array<uint64_t, kRowWords>& columns, Visit visit);
  PixelBox CellBox(int32_t row, int32_t firstColumn, int32_t lastColumn) const;
  PixelBox BoxOf(const CellSpan& span) const;
  // The bits of the columns within a word of a row of cells.
  static uint64_t WordBits(int word, int32_t firstColumn, int32_t lastColumn);
  static std::array<uint64_t, kRowWords> ColumnBits(int32_t firstColumn, int32_t lastColumn);
  // Every cell of those rows and columns is set.
  static bool AllSet(const Cells& cells, int32_t firstRow, int32_t lastRow, int32_t firstColumn, int32_t lastColumn);
  void ForEachBoxOf(const Cells& cells, const PixelBox& area, FunctionRef<void(const PixelBox&)> visit) const;
  // The cells that a box within the band touches, and those that it covers whole.
  CellSpan Touched(const PixelBox& box) const;
  CellSpan Within(const PixelBox& box) const;
  // Calls apply(index, bits) for each word of cells in the span, with the bits of its columns there.
  template <class Apply>
  static void ForEachWord(const CellSpan& span, Apply apply);
  static void Set(Cells& cells, const CellSpan& span);
  // Adds a mark that replaces every pixel of the rectangle, and gives the cells that it covers whole.
  CellSpan AddCovering(const PixelBox& rect);
  void FreeEmptyFills();

  PixelBox band_;
  // Every mark divides by these.
  FixedDivisor cellWidth_;
  FixedDivisor cellHeight_;
  bool reached_ = false;
  Cells cells_ = {};
  // Cells that a mark has covered whole since the last erase.
  Cells covered_ = {};
  bool anyCovered_ = false;
  // The cells that each fill alone has painted. In a spared reach, those that are not written, and where to read them.
  std::array<Cells, kFills> fills_ = {};
  std::array<int32_t, kFills> sampleX_ = {};
  std::array<int32_t, kFills> sampleY_ = {};
  uint8_t fillsInUse_ = 0;  // A bit for each fill.
  // The cells of the last two marks that Add set, all of them reached and none a fill's since, the later first. A mark
  // that lies within either changes nothing: of the strips of a gradient, one in three does, and the trapezoids of a
  // ring take turns between its two sides.
  std::array<PixelBox, 2> lastAdded_;
};

}  // namespace inkcount
