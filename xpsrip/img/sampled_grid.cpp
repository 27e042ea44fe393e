// The cell grid of images that are sampled here, and the source positions of their device pixels.
#include <algorithm>
#include <cmath>

#include "xpsrip/base/checked.h"
#include "xpsrip/base/memory_budget.h"
#include "xpsrip/img/grid.h"
#include "xpsrip/img/orientation.h"

namespace inkcount {
namespace {

using CellSize = BasicPoint<int32_t>;

// Shortens the cells of an upright, reduced image along the device axis that runs down its rows.
CellSize PreferredCellSize(const PDIImage& image) {
  CellSize size{image.cellWidth, image.cellHeight};
  if (const auto upright = IMGOrientation(image.inverse)) {
    const int64_t rowBytes = AlignUp(CeilDiv(int64_t{image.width} * BitsPerPixel(image.colorFormat), 8), 4);
    const double bytesPerDevicePixel = static_cast<double>(rowBytes) * std::abs(image.inverse.MapDistance({1, 1}).y);
    int32_t& side = upright->exchangesAxes() ? size.x : size.y;
    if (bytesPerDevicePixel * side > kBufferBudget)
      side = SaturateCast<int32_t>(kBufferBudget / bytesPerDevicePixel) + 1;
  }
  return {AlignUp(size.x, kIMGWordBits), size.y};
}

// With a margin for the rounding of the steps.
PixelBox SourceBoxOf(const PDIImage& image, const PixelBox& device) {
  const PDIBoxD box = image.inverse.MapBox({device.x0 - 0.5, device.y0 - 0.5, device.x1 + 1.5, device.y1 + 1.5});
  return {SaturateCast<int32_t>(std::floor(box.x0)), SaturateCast<int32_t>(std::floor(box.y0 - 1)),
          SaturateCast<int32_t>(std::ceil(box.x1)), SaturateCast<int32_t>(std::ceil(box.y1 + 1))};
}

bool AddCell(PDIImage& image, const PixelBox& device) {
  const PixelBox whole{0, 0, image.width - 1, image.height - 1};
  IMGCell cell{SourceBoxOf(image, device), device};
  if (whole.Intersect(cell.source).empty()) return true;  // a corner of a rotated image's bounding box
  cell.needsMask = !whole.Contains(cell.source) || !image.flags.has(PDIImageFlag::kColor) ||
                   image.flags.has(PDIImageFlag::kMaskEveryCell) || image.maskKind != IMGSeparateMask::kNone;
  cell.source.y0 = std::max(cell.source.y0, whole.y0);
  cell.source.y1 = std::min(cell.source.y1, whole.y1);
  image.rowsPerBatch = std::max(image.rowsPerBatch, cell.source.height());
  return image.cells.Push(cell);
}

bool LayOutCells(PDIImage& image, CellSize size) {
  image.cells.clear();
  image.rowsPerBatch = 1;
  const PixelBox& device = image.device;
  const auto gridLineBefore = [](int32_t at, int32_t phase, int32_t pitch) { return at - FloorMod(at + phase, pitch); };
  const int32_t left = gridLineBefore(device.x0, image.phase.x, kIMGWordBits);
  const int32_t right = gridLineBefore(device.x1, image.phase.x, kIMGWordBits) + kIMGWordBits - 1;
  for (int32_t y = gridLineBefore(device.y0, image.phase.y, image.gridHeight); y <= device.y1; y += size.y) {
    for (int32_t x = left; x <= right; x += size.x) {
      const PixelBox box =
          PixelBox{x, y, x + size.x - 1, y + size.y - 1}.Intersect({left, device.y0, right, device.y1});
      if (!box.empty() && !AddCell(image, box)) return false;
    }
  }
  return true;
}

// Halves the side along which the source rows change; where both do, they take turns.
CellSize Halved(const PDIImage& image, CellSize size, int round) {
  const bool halveHeight = image.matrix.b == 0 || (image.matrix.a != 0 && round % 2 == 0);
  if (halveHeight) return {size.x, CeilDiv(size.y, 2)};
  return {AlignUp(CeilDiv(size.x, 2), kIMGWordBits), size.y};
}

// The step along one axis of an upright image. It is measured between the first and the last pixel, both held inside
// the image, so no pixel of the device rectangle falls off the image's edge. Measured over less, say one cell, the
// small error of that holding would be multiplied across the page. But a first pixel whose centre lies before the
// image, the next one's inside, is left outside and measured from the next (`held` is then set): holding it would
// shift the samples of the whole image by up to half a pixel.
IMGFixed UprightStep(IMGFixed& start, bool& held, double first, double last, int32_t sourceSize, int32_t steps,
                     double scale) {
  const double limit = IMGNextAfter(sourceSize, 0);
  const auto outside = [limit](double at) { return at < 0 || at > limit; };
  const auto inside = [limit](double at) { return IMGFixFromDouble(std::clamp(at, 0.0, limit)); };
  held = steps >= 2 && outside(first) && !outside(first + scale);
  if (held) {
    start = inside(first + scale);
    const IMGFixed step = IMGFixStep(start, inside(last), steps - 1);
    start -= step;
    return step;
  }
  start = inside(first);
  return steps == 0 ? IMGFixFromDouble(scale) : IMGFixStep(start, inside(last), steps);
}

IMGSampling IMGCellStepSetup(const PDIImage& image) {
  const PixelBox& box = image.device;
  const PDIMatrixD& m = image.inverse;
  const auto toFixed = [](PDIPointD p) { return BasicPoint<IMGFixed>{IMGFixFromDouble(p.x), IMGFixFromDouble(p.y)}; };
  const PDIPointD first = m.Map({box.x0 + 0.5, box.y0 + 0.5});
  const auto upright = IMGOrientation(m);
  if (!upright) return {{box.x0, box.y0}, toFixed(first), toFixed({m.a, m.b}), toFixed({m.c, m.d})};

  const PDIPointD last = m.Map({IMGNextAfter(box.x1 + 0.5, box.x1), IMGNextAfter(box.y1 + 0.5, box.y1)});
  const int32_t across = box.x1 - box.x0;
  const int32_t down = box.y1 - box.y0;
  IMGSampling sampling{{box.x0, box.y0}};
  bool& column = sampling.holdsFirstColumn;
  bool& row = sampling.holdsFirstRow;
  if (upright->exchangesAxes()) {
    sampling.stepRight.y = UprightStep(sampling.start.y, column, first.y, last.y, image.height, across, m.b);
    sampling.stepDown.x = UprightStep(sampling.start.x, row, first.x, last.x, image.width, down, m.c);
  } else {
    sampling.stepRight.x = UprightStep(sampling.start.x, column, first.x, last.x, image.width, across, m.a);
    sampling.stepDown.y = UprightStep(sampling.start.y, row, first.y, last.y, image.height, down, m.d);
  }
  if (upright->exchangesAxes() ? column : row) sampling.heldRow = first.y < 0 ? 0 : image.height - 1;
  return sampling;
}

}  // namespace

IMGStatus IMGBuildCells(PDIImage& image) {
  if (image.device.empty()) return IMGStatus::kOk;
  CellSize size = PreferredCellSize(image);
  for (int round = 0;; ++round) {
    if (!LayOutCells(image, size)) return IMGStatus::kOutOfMemory;
    if (image.rowLimit == 0 || image.rowsPerBatch <= image.rowLimit) break;
    const CellSize smaller = Halved(image, size, round);
    if (smaller == size) return IMGStatus::kRowLimit;
    size = smaller;
  }
  if (image.maskKind == IMGSeparateMask::kAfterAllRows) image.rowsPerBatch = image.height;
  image.sampling = IMGCellStepSetup(image);
  IMGSortCells(image.cells.span(), IMGCellOrder::kBySourceRow);
  return IMGStatus::kOk;
}

}  // namespace inkcount
