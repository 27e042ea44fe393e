// An image is drawn in cells: small device rectangles, each of which becomes one display-list image as soon as the
// source rows that it samples have been decoded. So neither the decoded image nor its device form is ever held whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "xpsrip/base/box.h"
#include "xpsrip/base/checked.h"
#include "xpsrip/base/matrix.h"
#include "xpsrip/img/convert_state.h"
#include "xpsrip/img/fixed.h"

namespace inkcount {

// Masks and one-bit planes are rows of words, with the leftmost pixel in the most significant bit.
inline constexpr int32_t kIMGWordBits = 32;

struct IMGCell {
  // The rows lie inside the image. So do the columns of a direct cell; those of a sampled one may reach beyond it.
  PixelBox source;
  PixelBox device;
  // The image may leave some of the cell's pixels uncovered, whatever the clip does.
  bool needsMask = false;
};

// Which source position lies under the centre of each device pixel. All cells of an image share it.
struct IMGSampling {
  BasicPoint<int32_t> anchor;  // the device pixel of `start`
  BasicPoint<IMGFixed> start;
  BasicPoint<IMGFixed> stepRight;
  BasicPoint<IMGFixed> stepDown;
  // An upright image's rectangle, rounded as a path's is, may begin with a column or a row of pixels whose centres lie
  // just before the image. Their positions are left where the steps put them, and the runs hold them at its edge. Then
  // `heldRow`, if any, is a source row that they show although no step lands in it.
  bool holdsFirstColumn = false;
  bool holdsFirstRow = false;
  int32_t heldRow = -1;

  BasicPoint<IMGWide> At(int32_t x, int32_t y) const {
    return start.As<IMGWide>() + stepRight.As<IMGWide>() * (x - anchor.x) + stepDown.As<IMGWide>() * (y - anchor.y);
  }

  // Each device row then keeps to one source row, and each device column to one source column.
  bool upright() const { return stepRight.y == 0 && stepDown.x == 0; }
  // Each device row then keeps to one source column, and each device column to one source row.
  bool turned() const { return stepRight.x == 0 && stepDown.y == 0; }

  // The distance between the source rows that are sampled; 0 when the row changes along both axes of the device.
  IMGFixed rowStride() const { return stepRight.y == 0 || stepDown.y == 0 ? std::abs(stepRight.y + stepDown.y) : 0; }
  bool skipsRows() const { return rowStride() > kIMGFixedOne; }
  bool SkipsRow(int32_t y) const {
    return skipsRows() && FloorMod(start.y - y * kIMGFixedOne, rowStride()) >= kIMGFixedOne && y != heldRow;
  }
  // The first row from `y` on that SkipsRow keeps: the distance to the next sampled position, in whole rows, is how
  // many it skips.
  int32_t NextSampledRow(int32_t y) const {
    if (!skipsRows()) return y;
    const int32_t next = y + IMGFixWhole(FloorMod(start.y - y * kIMGFixedOne, rowStride()));
    return heldRow >= y && heldRow < next ? heldRow : next;
  }
};

// The rows that NextSampledRow keeps, one after another, with a division for the first alone: the distance to the next
// sampled position shrinks by a row with each row passed, and grows by the stride when a sampled one is.
class IMGSampledRows {
 public:
  // From `y` on; with `skips` false, every row.
  IMGSampledRows(const IMGSampling& sampling, int32_t y, bool skips = true)
      : stride_(skips && sampling.skipsRows() ? sampling.rowStride() : 0),
        heldRow_(sampling.heldRow),
        from_(y),
        toNext_(stride_ != 0 ? FloorMod(sampling.start.y - y * kIMGFixedOne, stride_) : 0) {
    Settle();
  }

  int32_t row() const { return row_; }
  void Next() {
    const int32_t after = row_ + 1;
    if (stride_ != 0) {
      toNext_ -= IMGFixed{after - from_} * kIMGFixedOne;
      if (toNext_ < 0) toNext_ += stride_;
    }
    from_ = after;
    Settle();
  }

 private:
  void Settle() {
    const int32_t next = from_ + IMGFixWhole(toNext_);
    row_ = heldRow_ >= from_ && heldRow_ < next ? heldRow_ : next;
  }

  const IMGFixed stride_;  // 0 when no row is skipped
  const int32_t heldRow_;
  int32_t from_;
  IMGFixed toNext_;  // from row `from_` to the next sampled position, less than a stride
  int32_t row_ = 0;
};

// Rows of bytes that someone else owns; absent when `data` is null.
struct IMGPlane {
  uint8_t* data = nullptr;
  size_t rowBytes = 0;

  explicit operator bool() const { return data != nullptr; }
  uint8_t* row(int32_t index) const { return data + index * rowBytes; }
  const uint8_t* operator[](int32_t index) const { return row(index); }
  uint32_t* words(int32_t index) const { return reinterpret_cast<uint32_t*>(row(index)); }
};

// What a converter fills. Colours and alpha start as zeros, and the mask as what the clip lets through.
struct IMGCellPlanes {
  std::array<IMGPlane, kIMGMaxComponents> colors;
  IMGPlane mask;
  IMGPlane alpha;
};

enum class IMGCellOrder { kBySourceRow, kByDevicePosition };

// Cells that start on the same source row follow each other in device order.
void IMGSortCells(std::span<IMGCell> cells, IMGCellOrder order);

// Clears the bits `first` to `last`, inclusive; nothing when `last` is the smaller.
void IMGClearMaskBits(uint32_t* row, int32_t first, int32_t last);

}  // namespace inkcount
