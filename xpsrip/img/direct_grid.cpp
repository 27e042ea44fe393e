// The cell grid of the direct path: one cell between each pair of neighbouring cuts along x and along y.
#include <algorithm>

#include "xpsrip/img/axis_map.h"
#include "xpsrip/img/grid.h"
#include "xpsrip/img/orientation.h"

namespace inkcount {
namespace {

// The pixels between two cuts, inclusive.
struct Stretch {
  int32_t firstDevice;
  int32_t lastDevice;
  int32_t firstSource;
  int32_t lastSource;
};

// Two cuts at the same source edge enclose a part of the one pixel that follows the edge. A target never reduces, so
// where rounding leaves more source pixels than device pixels the last ones are dropped.
Stretch StretchAfter(const IMGAxisMap& cuts, size_t index, bool flipped) {
  const IMGAxisCut from = cuts[index];
  const IMGAxisCut to = cuts[index + 1];
  const int32_t count = std::min(std::max(std::abs(to.source - from.source), 1), to.device - from.device);
  const int32_t firstSource = flipped ? from.source - count : from.source;
  return {from.device, to.device - 1, firstSource, firstSource + count - 1};
}

}  // namespace

IMGStatus IMGBuildDirectCells(PDIImage& image) {
  if (image.device.empty()) return IMGStatus::kOk;
  IMGAxisMaps maps(image.pool);
  if (!IMGBuildAxisMaps(image, maps) || !image.cells.Reserve(SizeProduct(maps.x.size() - 1, maps.y.size() - 1))) {
    return IMGStatus::kOutOfMemory;
  }

  const bool exchanged = IMGOrientation(image.matrix)->exchangesAxes();
  const PixelBox whole{0, 0, image.width - 1, image.height - 1};
  for (size_t j = 0; j + 1 < maps.y.size(); ++j) {
    const Stretch y = StretchAfter(maps.y, j, (exchanged ? image.matrix.b : image.matrix.d) < 0);
    for (size_t i = 0; i + 1 < maps.x.size(); ++i) {
      const Stretch x = StretchAfter(maps.x, i, (exchanged ? image.matrix.c : image.matrix.a) < 0);
      const Stretch& columns = exchanged ? y : x;
      const Stretch& rows = exchanged ? x : y;
      const IMGCell cell{whole.Intersect({columns.firstSource, rows.firstSource, columns.lastSource, rows.lastSource}),
                         {x.firstDevice, y.firstDevice, x.lastDevice, y.lastDevice},
                         !image.flags.has(PDIImageFlag::kColor)};
      if (cell.source.empty()) continue;
      image.rowsPerBatch = std::max(image.rowsPerBatch, cell.source.height());
      image.cells.pushReserved(cell);
    }
  }
  IMGSortCells(image.cells.span(), IMGCellOrder::kBySourceRow);
  return IMGStatus::kOk;
}

}  // namespace inkcount
