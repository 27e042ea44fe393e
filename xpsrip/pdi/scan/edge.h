// One side of a polygon as the scan converter steps it from row to row. The stepping is exact, so the pixels of a shape
// do not depend on the row at which the scan begins.
#pragma once

#include <algorithm>
#include <cstdint>

#include "xpsrip/base/box.h"
#include "xpsrip/base/matrix.h"
#include "xpsrip/pdi/path/fixed.h"
#include "xpsrip/pdi/path/path.h"
#include "xpsrip/pdi/path/vertex_list.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

struct PDIFillEdge {
  // The columns that the edge itself paints in the current row. Under the pixel-centre rule there are none: `left` is
  // the first column beyond the edge and `right` the one before it.
  int32_t left = 0;
  int32_t right = 0;
  int32_t firstRow = 0;
  int32_t lastRow = 0;
  // What crossing the edge from left to right adds to the winding number.
  int8_t winding = 0;
  bool upright = false;
  int32_t endColumn = 0;

  // Where the edge meets the row's sampling line: column + remainder / denominator. That line is the row's centre, or
  // under the touched-pixel rule its lower border.
  int32_t column = 0;
  int32_t columnStep = 0;
  int64_t remainder = 0;
  int64_t remainderStep = 0;
  int64_t denominator = 1;

  template <PDIPixelRule kRule>
  void StepTo(int32_t row) {
    const int32_t entryColumn = column;
    remainder += remainderStep;
    const bool carry = remainder >= denominator;
    remainder -= carry ? denominator : 0;
    column += columnStep + carry;
    Cover<kRule>(row, entryColumn);
  }

  // Sets `left` and `right` for a row that the edge enters in the given column.
  template <PDIPixelRule kRule>
  void Cover(int32_t row, int32_t entryColumn) {
    if constexpr (kRule == PDIPixelRule::kCentre) {
      left = column;
      right = column - 1;
    } else {
      // An edge that leaves through a pixel's lower left corner has not touched that pixel.
      const int32_t exitColumn = row == lastRow ? endColumn : column - (remainder == 0 && column > entryColumn);
      left = std::min(entryColumn, exitColumn);
      right = std::max(entryColumn, exitColumn);
      if (row == lastRow) winding = 0;
    }
  }
};

// Whether a side whose leftmost point lies at x lies right of the window's last column, where it changes nothing and
// makes no edge.
constexpr bool PDILiesRightOfWindow(PDIFix x, const PixelBox& window) { return PDIFixFloor(x) > window.x1; }

// Replaces `edges` by those that matter to the pixels of `window`, each standing at its first row within it.
PDIError PDIBuildEdges(const PDIVertexList& polygon, PDIPixelRule rule, const PixelBox& window,
                       PoolVector<PDIFillEdge>& edges);

}  // namespace inkcount
