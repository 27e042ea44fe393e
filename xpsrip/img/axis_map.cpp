// Builds the lists of cuts along the two axes of a direct image.
#include "xpsrip/img/axis_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "xpsrip/base/memory_budget.h"
#include "xpsrip/img/grid.h"
#include "xpsrip/img/orientation.h"

namespace inkcount {
namespace {

// One coordinate of a matrix that does not mix its axes.
struct AxisScale {
  double scale;
  double offset;

  double operator()(double at) const { return at * scale + offset; }
};

struct Axis {
  AxisScale toSource;
  AxisScale toDevice;
  int32_t firstPixel;
  int32_t lastPixel;
  int32_t sourceSize;
  int32_t step;      // source pixels in a cell
  int32_t grid = 0;  // the pitch of the bands; 0 across the page
  int32_t phase = 0;
};

// The first device pixel whose centre lies at or beyond a source edge.
int32_t IMGAxisDevicePos(int32_t source, AxisScale toDevice) {
  const IMGWide product = IMGFixMul(source * kIMGFixedOne, IMGFixFromDouble(toDevice.scale));
  const IMGWide position = (product >> kIMGFractionBits) + IMGFixFromDouble(toDevice.offset);
  return SaturateCast<int32_t>(static_cast<int64_t>((position + kIMGFixedOne / 2 - 1) >> kIMGFractionBits));
}

// Walks along one axis a cell's length at a time, aiming at one goal after another: each band boundary, and the end.
class AxisWalk {
 public:
  AxisWalk(const Axis& axis, IMGAxisMap& cuts)
      : axis_(axis), cuts_(cuts), direction_(axis.toSource.scale >= 0 ? 1 : -1), end_(axis.lastPixel + 1) {}

  bool Run() {
    if (!Start()) return false;
    while (cuts_.back().device < end_) {
      if (!Advance()) return false;
    }
    return true;
  }

 private:
  // How far past a band boundary a cut may go to reach the edge of a source pixel.
  static constexpr int32_t kSlack = 8;

  int32_t InSource(int64_t edge) const { return static_cast<int32_t>(std::clamp<int64_t>(edge, 0, axis_.sourceSize)); }

  // The image's far edge never comes before the end of its rectangle, however the two were rounded.
  IMGAxisCut CutAt(int64_t edge) const {
    const int32_t source = InSource(edge);
    const int32_t device = IMGAxisDevicePos(source, axis_.toDevice);
    return {source == (direction_ > 0 ? axis_.sourceSize : 0) ? std::max(device, end_) : device, source};
  }

  // The source position under the centre of a device pixel, never one that maps beyond that centre.
  double SourceUnder(int32_t pixel) const {
    const double centre = pixel + 0.5;
    const double source = axis_.toSource(centre);
    return source - std::max(axis_.toDevice(source) - centre, 0.0) * axis_.toSource.scale;
  }

  // The last source edge that lies at or before a device pixel.
  IMGAxisCut EdgeBefore(int32_t pixel) const {
    // Only the end may lie at or beyond the image's far edge.
    const double source =
        pixel < end_ ? std::clamp(SourceUnder(pixel), 0.5, axis_.sourceSize - 0.5) : SourceUnder(pixel);
    const IMGAxisCut edge = CutAt(SaturateCast<int32_t>(direction_ > 0 ? std::floor(source) : std::ceil(source)));
    const IMGAxisCut next = CutAt(int64_t{edge.source} + direction_);
    return next.device <= pixel ? next : edge;
  }

  bool Start() {
    const IMGAxisCut edge = EdgeBefore(axis_.firstPixel);
    return Cut({axis_.firstPixel, edge.source}, edge.device < axis_.firstPixel ? 1 : axis_.step);
  }

  bool Advance() {
    const IMGAxisCut previous = cuts_.back();
    const IMGAxisCut ahead = CutAt(previous.source + direction_ * StrideWithoutSliver(previous));
    if (ahead.device < goal_) return Cut(ahead, axis_.step);

    const IMGAxisCut edge = EdgeBefore(goal_);
    if (edge.device > previous.device) return Cut({std::min(edge.device, goal_), edge.source}, axis_.step);

    // The goal lies inside the source pixel that the last cut began: step over it, or else split that pixel.
    const int32_t reach = std::min(goal_ + kSlack, end_) - previous.device;
    const int32_t pixels = SaturateCast<int32_t>(std::abs(axis_.toSource.scale) * reach);
    if (pixels < 1 || goal_ == end_) return Cut({goal_, edge.source}, 1);
    stride_ = pixels;
    AimBeyond(goal_);
    return true;
  }

  // A stride that nearly reaches the goal is lengthened by 15 percent.
  int64_t StrideWithoutSliver(IMGAxisCut from) const {
    const int64_t distance = SaturateCast<int32_t>(std::abs(SourceUnder(goal_) - from.source));
    const int64_t longer = stride_ + stride_ * 15 / 100;
    return distance > stride_ && distance <= longer ? longer : stride_;
  }

  bool Cut(IMGAxisCut cut, int32_t nextStride) {
    stride_ = nextStride;
    AimBeyond(cut.device);
    return cuts_.Push(cut);
  }

  void AimBeyond(int32_t pixel) {
    goal_ = axis_.grid == 0 ? end_ : std::min(end_, pixel + axis_.grid - FloorMod(pixel + axis_.phase, axis_.grid));
  }

  const Axis& axis_;
  IMGAxisMap& cuts_;
  const int32_t direction_;
  const int32_t end_;
  int32_t goal_ = 0;
  int64_t stride_ = 0;
};

struct SourceCellSize {
  int32_t columns;
  int32_t rows;
};

// Cells of about 128 KiB that are no taller than a band. `spanX` and `spanY` are the visible source pixels.
SourceCellSize ChooseCellSize(const PDIImage& image, bool exchanged, int32_t spanX, int32_t spanY) {
  constexpr int32_t kCellBits = 1 << 20;
  constexpr int32_t kLeastStripBytes = 1024;
  const int32_t pixelBits = image.components * image.bitsPerSample();
  const int32_t budget = kCellBits / pixelBits;
  const int64_t rowBytes = AlignUp(CeilDiv(int64_t{image.width} * pixelBits, 8), 4);
  const int64_t batchBytes = std::min<int64_t>(PMAvailableMemory() / 6, kBufferBudget);
  const auto mostRows = static_cast<int32_t>(std::min<int64_t>(batchBytes / rowBytes + 1, image.height));
  const PDIPointD band = image.inverse.MapDistance(PDIPointD{1, 1} * image.gridHeight);
  const int32_t perBand = std::max(1, SaturateCast<int32_t>(std::abs(exchanged ? band.y : band.x)));

  SourceCellSize size;
  if (exchanged) {
    size.columns = std::min(perBand, spanX);
    size.rows = std::min({spanY, budget / size.columns + 1, mostRows});
  } else if (budget >= spanX) {
    size = {spanX, std::min({budget / spanX + 1, perBand, mostRows})};
  } else {
    size.rows = std::min({perBand, mostRows, spanY});
    size.columns = std::min(budget / size.rows + 1, spanX);
  }
  size.columns = CeilDiv(spanX, CeilDiv(spanX, size.columns));

  const int32_t leastStripPixels = kLeastStripBytes / CeilDiv(pixelBits, 8);
  return {std::clamp(leastStripPixels / image.height, size.columns, image.width),
          std::clamp(leastStripPixels / image.width, size.rows, image.height)};
}

int32_t VisibleSourcePixels(const Axis& axis) {
  const double pixels = std::ceil((axis.lastPixel - axis.firstPixel + 1) * std::abs(axis.toSource.scale)) + 1;
  return std::min(SaturateCast<int32_t>(pixels), axis.sourceSize);
}

bool Fits(const IMGAxisMap& cuts, int32_t scale) {
  const auto tooNarrow = [scale](IMGAxisCut from, IMGAxisCut to) {
    return to.device - from.device < int64_t{std::abs(to.source - from.source)} * scale;
  };
  return cuts.size() >= 2 && std::adjacent_find(cuts.begin(), cuts.end(), tooNarrow) == cuts.end();
}

}  // namespace

bool IMGBuildAxisMaps(const PDIImage& image, IMGAxisMaps& maps) {
  const bool exchanged = IMGOrientation(image.matrix)->exchangesAxes();
  const PDIMatrixD& m = image.matrix;
  const PDIMatrixD& inverse = image.inverse;
  const AxisScale toColumn{exchanged ? inverse.c : inverse.a, inverse.tx};
  const AxisScale toRow{exchanged ? inverse.b : inverse.d, inverse.ty};

  Axis x{exchanged ? toRow : toColumn, {exchanged ? m.c : m.a, m.tx}, image.device.x0, image.device.x1};
  Axis y{exchanged ? toColumn : toRow, {exchanged ? m.b : m.d, m.ty}, image.device.y0, image.device.y1};
  y.grid = image.gridHeight;
  y.phase = image.phase.y;

  Axis& columns = exchanged ? y : x;
  Axis& rows = exchanged ? x : y;
  columns.sourceSize = image.width;
  rows.sourceSize = image.height;
  const SourceCellSize size = ChooseCellSize(image, exchanged, VisibleSourcePixels(columns), VisibleSourcePixels(rows));
  columns.step = size.columns;
  rows.step = size.rows;
  return AxisWalk(x, maps.x).Run() && AxisWalk(y, maps.y).Run();
}

bool IMGAxisMapsFit(const IMGAxisMaps& maps, int32_t scale) { return Fits(maps.x, scale) && Fits(maps.y, scale); }

}  // namespace inkcount
