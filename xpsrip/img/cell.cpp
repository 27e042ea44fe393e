// Ordering of cells, and their coverage masks.
#include "xpsrip/img/cell.h"

#include <algorithm>
#include <tuple>

namespace inkcount {

void IMGSortCells(std::span<IMGCell> cells, IMGCellOrder order) {
  const auto key = [order](const IMGCell& cell) {
    // By device position the first key is 0 for every cell, which leaves the device row and then
    // the column to decide.
    return std::tuple(order == IMGCellOrder::kBySourceRow ? cell.source.y0 : 0, cell.device.y0, cell.device.x0);
  };
  std::sort(cells.begin(), cells.end(), [&](const IMGCell& a, const IMGCell& b) { return key(a) < key(b); });
}

void IMGClearMaskBits(uint32_t* row, int32_t first, int32_t last) {
  if (last < first) return;
  uint32_t* head = row + first / kIMGWordBits;
  uint32_t* tail = row + last / kIMGWordBits;
  const uint32_t keptBefore = ~(~0u >> first % kIMGWordBits);
  // Two shifts, because one by 32 would be undefined when `last` ends a word. With `last` at 7
  // this keeps 0x00FFFFFF.
  const uint32_t keptAfter = ~0u >> 1 >> last % kIMGWordBits;
  if (head == tail) {
    *head &= keptBefore | keptAfter;
    return;
  }
  *head &= keptBefore;
  std::fill(head + 1, tail, 0);
  *tail &= keptAfter;
}

}  // namespace inkcount
