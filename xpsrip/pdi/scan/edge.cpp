// From the sides of a polygon to edges. Sides are not cut to the window, which would bend them by a rounding error;
// only those that leave the range of 24.8 fixed point are cut, far outside any device.
#include "xpsrip/pdi/scan/edge.h"

#include <array>
#include <cmath>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/pdi/path/fixed.h"
#include "xpsrip/pdi/scan/span.h"

namespace inkcount {
namespace {

using FixPoint = BasicPoint<PDIFix>;

constexpr double kReach = kPDIMaxDeviceSize + 2;
constexpr PDIBoxD kExactRange{-kReach, -kReach, kReach, kReach};

FixPoint ToFix(PDIPointD p) { return {PDIFloatToFix(p.x), PDIFloatToFix(p.y)}; }

// The same for a point within the exact range, where nothing saturates. The range of a polygon's box does not show
// NaN, which gives 0 as there.
FixPoint ToFixInRange(PDIPoint p) {
  const auto round = [](double v) {
    const double scaled = v * kFixOne;
    return std::isnan(scaled) ? 0 : static_cast<PDIFix>(scaled + std::copysign(0.5, scaled));
  };
  return {round(p.x), round(p.y)};
}

// The point at which the line through a and b has the given x; a.x and b.x differ.
PDIPointD PointAtX(PDIPointD a, PDIPointD b, double x) { return {x, (Cross(b, a) + x * (b.y - a.y)) / (b.x - a.x)}; }

PDIPointD Transposed(PDIPointD p) { return {p.y, p.x}; }

// The rule is a parameter of the type, since a fill meets every side of its polygon here.
template <PDIPixelRule kRule>
class EdgeBuilder {
 public:
  EdgeBuilder(const PixelBox& window, PoolVector<PDIFillEdge>& edges) : window_(window), edges_(edges) {}

  PDIError AddFigure(std::span<const PDIPoint> figure) {
    if (!edges_.ReserveMore(figure.size())) return PDIError::kOutOfMemory;
    FixPoint from = ToFixInRange(figure.back());
    for (PDIPoint point : figure) {
      const FixPoint to = ToFixInRange(point);
      Add(std::exchange(from, to), to);
    }
    return PDIError::kOk;
  }

  PDIError AddHugeFigure(std::span<const PDIPoint> figure) {
    PDIPoint from = figure.back();
    for (PDIPoint to : figure) RETURN_IF_FAILED(AddHugeSide(std::exchange(from, to).As<double>(), to.As<double>()));
    return PDIError::kOk;
  }

 private:
  // Bends the side where it crosses a border of the exact range, and presses what lies outside onto that border. The
  // winding number of every point inside stays what it was.
  PDIError AddHugeSide(PDIPointD from, PDIPointD to) {
    std::array<PDIPointD, 6> chain{from};
    size_t count = 1;
    for (const double border : {-kReach, kReach}) {
      if ((from.x < border) != (to.x < border)) chain[count++] = PointAtX(from, to, border);
      if ((from.y < border) != (to.y < border)) {
        chain[count++] = Transposed(PointAtX(Transposed(from), Transposed(to), border));
      }
    }
    const PDIPointD direction = to - from;
    for (size_t i = 2; i < count; ++i) {
      for (size_t k = i; k > 1 && Dot(chain[k] - chain[k - 1], direction) < 0; --k) std::swap(chain[k], chain[k - 1]);
    }
    chain[count++] = to;

    if (!edges_.ReserveMore(count)) return PDIError::kOutOfMemory;
    const auto pressed = [](PDIPointD p) {
      return ToFix({std::clamp(p.x, -kReach, kReach), std::clamp(p.y, -kReach, kReach)});
    };
    for (size_t i = 1; i < count; ++i) Add(pressed(chain[i - 1]), pressed(chain[i]));
    return PDIError::kOk;
  }

  void Add(FixPoint from, FixPoint to) {
    const bool downwards = from.y < to.y;
    auto [top, bottom] = downwards ? std::pair(from, to) : std::pair(to, from);
    constexpr bool kCentres = kRule == PDIPixelRule::kCentre;
    const int32_t firstRow = std::max(kCentres ? PDIFixRound(top.y) : PDIFixFloor(top.y), window_.y0);
    const int32_t lastRow = kCentres ? PDIFixRound(bottom.y) - 1 : PDIFixFloor(bottom.y);
    // Most sides of a curve's flattening cross no row's sampling line.
    if (firstRow > std::min(lastRow, window_.y1)) return;

    if (PDILiesRightOfWindow(std::min(top.x, bottom.x), window_)) return;
    // To the left of the window only an edge's winding counts.
    if (PDIFixFloor(std::max(top.x, bottom.x)) < window_.x0) top.x = bottom.x = window_.x0 * kFixOne - 1;

    PDIFillEdge edge;
    edge.winding = downwards ? 1 : -1;
    edge.firstRow = firstRow;
    edge.lastRow = lastRow;
    edge.upright = top.x == bottom.x;
    if constexpr (kCentres) {
      StartAtCentre(edge, top, bottom);
    } else {
      StartAtBorder(edge, top, bottom);
    }
    edges_.pushReserved(edge);
  }

  static void StartAtCentre(PDIFillEdge& edge, FixPoint top, FixPoint bottom) {
    // Half a pixel to the right, rounding down finds the first centre beyond the edge.
    const FixPoint shift{kFixHalf, 0};
    Sample(edge, top + shift, bottom + shift, edge.firstRow * kFixOne + kFixHalf);
    edge.Cover<PDIPixelRule::kCentre>(edge.firstRow, edge.column);
  }

  static void StartAtBorder(PDIFillEdge& edge, FixPoint top, FixPoint bottom) {
    const PDIFix rowTop = edge.firstRow * kFixOne;
    edge.column = PDIFixFloor(top.x);
    edge.endColumn = PDIFixFloor(bottom.x);
    if (top.y < rowTop) Sample(edge, top, bottom, rowTop);
    const int32_t entryColumn = edge.column;
    if (edge.firstRow < edge.lastRow) Sample(edge, top, bottom, rowTop + kFixOne);
    edge.Cover<PDIPixelRule::kTouched>(edge.firstRow, entryColumn);
  }

  // Places the edge on the line at height y, which lies below its top and not below its bottom.
  static void Sample(PDIFillEdge& edge, FixPoint top, FixPoint bottom, PDIFix y) {
    if (edge.upright) {
      edge.column = PDIFixFloor(top.x);
      return;
    }
    const auto [dx, dy] = bottom.As<int64_t>() - top.As<int64_t>();
    const int64_t position = top.x * dy + dx * (int64_t{y} - top.y);
    edge.denominator = dy * kFixOne;
    edge.column = static_cast<int32_t>(FloorDiv(position, edge.denominator));
    edge.remainder = position - edge.column * edge.denominator;
    if (dy < kFixOne) return;  // There is no second line to sample, and the slope may not fit.
    edge.columnStep = static_cast<int32_t>(FloorDiv(dx, dy));
    edge.remainderStep = (dx - edge.columnStep * dy) * kFixOne;
  }

  PixelBox window_;
  PoolVector<PDIFillEdge>& edges_;
};

template <PDIPixelRule kRule>
PDIError BuildEdges(const PDIVertexList& polygon, const PixelBox& window, PoolVector<PDIFillEdge>& edges) {
  EdgeBuilder<kRule> builder(window, edges);
  const bool huge = !kExactRange.Contains(polygon.box().As<double>());
  for (size_t i = 0; i < polygon.figureCount(); ++i) {
    RETURN_IF_FAILED(huge ? builder.AddHugeFigure(polygon.figure(i)) : builder.AddFigure(polygon.figure(i)));
  }
  return PDIError::kOk;
}

}  // namespace

PDIError PDIBuildEdges(const PDIVertexList& polygon, PDIPixelRule rule, const PixelBox& window,
                       PoolVector<PDIFillEdge>& edges) {
  edges.clear();
  return rule == PDIPixelRule::kCentre ? BuildEdges<PDIPixelRule::kCentre>(polygon, window, edges)
                                       : BuildEdges<PDIPixelRule::kTouched>(polygon, window, edges);
}

}  // namespace inkcount
