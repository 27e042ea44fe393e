// The points (q, t) with q inside ring t form a convex cone, so over a convex polygon t takes its extremes where a ring
// passes through a corner, where one touches an edge, or at the origin. All three have closed forms.
#include "xpsrip/xps/page/brush/radial_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace inkcount {
namespace {

class RangeBuilder {
 public:
  // Negative values and NaN name no ring.
  void Include(double t) {
    if (!(t >= 0)) return;
    range_ = range_ ? RadialRange{std::min(range_->low, t), std::max(range_->high, t)} : RadialRange{t, t};
  }
  const std::optional<RadialRange>& range() const { return range_; }

 private:
  std::optional<RadialRange> range_;
};

// Solves |q - t centre| = t, in the form that loses no digits when the centre nears the unit circle.
void IncludeRingsThrough(RangeBuilder& builder, PDIPointD q, PDIPointD centre) {
  const double a = 1 - Dot(centre, centre);
  const double halfB = Dot(q, centre);
  const double discriminant = halfB * halfB + a * Dot(q, q);
  if (discriminant < 0) return;
  const double root = halfB + std::copysign(std::sqrt(discriminant), halfB);
  if (root != 0) builder.Include(Dot(q, q) / root);
  if (a != 0) builder.Include(-root / a);
}

// Ring t touches a line of normal n at t x (centre + n).
void IncludeRingsTouching(RangeBuilder& builder, PDIPointD from, PDIPointD to, PDIPointD centre) {
  const PDIPointD edge = to - from;
  const double length = Length(edge);
  if (!(length > 0)) return;
  for (const double side : {-1.0, 1.0}) {
    const PDIPointD normal = PDIPointD{-edge.y, edge.x} * (side / length);
    const double approach = Dot(normal, centre) + 1;
    if (approach == 0) continue;
    const double t = Dot(normal, from) / approach;
    const double along = Dot((centre + normal) * t - from, edge);
    if (along >= 0 && along <= length * length) builder.Include(t);
  }
}

}  // namespace

std::optional<RadialRange> RadialRangeOver(const std::array<PDIPointD, 4>& corners, PDIPointD centre) {
  RangeBuilder builder;
  bool originOnLeft = false;
  bool originOnRight = false;
  bool cornerBehindOrigin = false;
  for (size_t i = 0; i < corners.size(); ++i) {
    const PDIPointD from = corners[i];
    const PDIPointD to = corners[(i + 1) % corners.size()];
    IncludeRingsThrough(builder, from, centre);
    IncludeRingsTouching(builder, from, to, centre);
    originOnLeft |= Cross(from, to) > 0;
    originOnRight |= Cross(from, to) < 0;
    cornerBehindOrigin |= Dot(from, centre) <= 0;
  }
  if (!(originOnLeft && originOnRight)) builder.Include(0);
  // With the origin on the unit ring, the rings crowd without end towards their common tangent.
  if (Dot(centre, centre) == 1 && cornerBehindOrigin && builder.range()) {
    builder.Include(std::numeric_limits<double>::infinity());
  }
  return builder.range();
}

}  // namespace inkcount
