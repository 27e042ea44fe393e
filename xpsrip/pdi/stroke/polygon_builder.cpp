// Caps, joins and arcs.
#include "xpsrip/pdi/stroke/polygon_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "xpsrip/pdi/path/flatten.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// Directions this close are the same, and a direction this close to the opposite of another is a reversal.
constexpr double kStraightTolerance = 1e-9;
constexpr double kReversalTolerance = 0.001;

// Two curves that meet at less than 15 degrees were meant to be one.
constexpr double kSmoothJoinCosine = 0.9659258;

// The squared miter lengths, relative to the limit, at which a dead-band miter is bevelled.
constexpr double kDeadBandStart = 0.9653063;
constexpr double kDeadBandEnd = 0.980496;

// A device coordinate this close to a whole number missed it only on its way through user space.
constexpr double kSnapTolerance = 0.01;

double Snapped(double v) {
  const double whole = std::floor(v + 0.5);
  return std::abs(v - whole) < kSnapTolerance ? whole : v;
}

float ToFiniteFloat(double v) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(v, -kLargest, kLargest));
}

PDIPointD PixelOf(PDIPointD p) { return {std::floor(p.x), std::floor(p.y)}; }

bool IsReversal(const PDIStrokeVertex& v) { return AreNear(v.in, -v.out, kReversalTolerance); }

// The outer side of a turn.
struct Wedge {
  Wedge(const PDIStrokeVertex& v, PDIPointD inOffset, PDIPointD outOffset, double halfWidth)
      : from(v.at + inOffset),
        to(v.at + outOffset),
        cosHalfTurn(Length(v.in + v.out) / 2),
        sinHalfTurn(Length(v.in - v.out) / 2),
        bisector(PDIStrokeNormalize(v.in - v.out)),
        miterLength(IsReversal(v) ? std::numeric_limits<double>::infinity() : halfWidth / cosHalfTurn),
        miter(IsReversal(v) ? v.at : v.at + (inOffset + outOffset) * (1 / (1 + Dot(v.in, v.out)))) {}

  PDIPointD from;
  PDIPointD to;
  double cosHalfTurn;
  double sinHalfTurn;
  PDIPointD bisector;
  double miterLength;
  PDIPointD miter;  // meaningless when miterLength is infinite
};

// How far a dead-band miter runs from the bevel towards its tip, from 0 to 1.
double DeadBandExtent(const Wedge& wedge, bool clipped, double limit, double halfWidth) {
  if (wedge.miterLength <= limit) {
    const double ratio = wedge.miterLength * wedge.miterLength / (limit * limit);
    return ratio > kDeadBandStart && ratio < kDeadBandEnd ? 0 : 1;
  }
  if (!clipped || std::isinf(wedge.miterLength)) return 0;
  const double halfSide = Length(wedge.miter - wedge.from) / 2;
  return halfSide + 0.1 * halfWidth > limit ? 0 : std::min(2 * (limit - halfSide) / wedge.miterLength, 1.0);
}

}  // namespace

PDIStrokePolygonBuilder::PDIStrokePolygonBuilder(const PDIStrokePen& pen, PoolVector<PDIPoint>& points,
                                                 PDIPolygonSink sink)
    : pen_(pen), points_(points), sink_(sink), clippedMiterLength_(pen.miterLength) {
  points_.clear();
}

// In line, as every point of every outline comes this way.
[[gnu::always_inline]] inline void PDIStrokePolygonBuilder::AddPoint(PDIPointD p) { AddDevicePoint(pen_.ToDevice(p)); }

[[gnu::always_inline]] inline void PDIStrokePolygonBuilder::AddDevicePoint(PDIPointD p) {
  if (pen_.userSpace && pen_.isXPS()) p = {Snapped(p.x), Snapped(p.y)};
  if (!Failed(status_)) status_ = PDIMemoryStatus(points_.Push({ToFiniteFloat(p.x), ToFiniteFloat(p.y)}));
}

PDIError PDIStrokePolygonBuilder::Emit() {
  RETURN_IF_FAILED(status_);
  if (!points_.pool().work().Spend(cost::kPolygon + points_.size() * cost::kVertex)) return PDIError::kOutOfMemory;
  const PDIError status = sink_(points_.span());
  points_.clear();
  return status;
}

void PDIStrokePolygonBuilder::AddCap(PDILineCap cap, PDIPointD end, PDIPointD direction) {
  if (pen_.halfWidth == 0) return AddPoint(end);
  const PDIPointD offset = Offset(direction);
  const PDIPointD tip = end + direction * pen_.halfWidth;
  // A round cap that is narrower than a pixel would flatten to nothing.
  if (cap == PDILineCap::kRound && !pen_.userSpace && pen_.halfWidth < 0.5) cap = PDILineCap::kSquare;

  AddPoint(end + offset);
  switch (cap) {
    case PDILineCap::kRound: {
      const PDIPointD across{direction.y, -direction.x};
      AddArc(end, direction, across);
      AddArc(end, across, -direction);
      return;
    }
    case PDILineCap::kSquare:
      AddPoint(tip + offset);
      AddPoint(tip - offset);
      break;
    case PDILineCap::kTriangle: AddPoint(tip); break;
    case PDILineCap::kFlat: break;
  }
  AddPoint(end - offset);
}

// Going by way of the vertex is always right. Cutting the corner where the two sides cross saves two edges, but is only
// right when all that it cuts off lies within both segments.
[[gnu::always_inline]] inline void PDIStrokePolygonBuilder::AddInnerJoin(const PDIStrokeCorner& corner) {
  const PDIStrokeVertex& v = corner.vertex;
  const double onePlusCosine = 1 + Dot(v.in, v.out);
  if (pen_.halfWidth * Cross(v.in, v.out) <= corner.room * std::min(onePlusCosine, 1.0)) {
    return AddPoint(v.at + (Offset(v.in) + Offset(v.out)) * (1 / onePlusCosine));
  }
  AddPoint(v.at + Offset(v.in));
  AddPoint(v.at);
  AddPoint(v.at + Offset(v.out));
}

[[gnu::always_inline]] inline PDILineJoin PDIStrokePolygonBuilder::JoinAt(const PDIStrokeVertex& v) const {
  if (v.inKind != PDIStrokeVertexKind::kInsideCurve) return pen_.join;
  const bool smooth = v.outKind == PDIStrokeVertexKind::kInsideCurve ||
                      (v.outKind == PDIStrokeVertexKind::kCurveStart && pen_.join == PDILineJoin::kClippedMiter &&
                       Dot(v.in, v.out) > kSmoothJoinCosine);
  return smooth ? PDILineJoin::kRound : pen_.join;
}

void PDIStrokePolygonBuilder::AddJoin(const PDIStrokeCorner& corner) {
  const PDIStrokeVertex& v = corner.vertex;
  if (pen_.halfWidth == 0 || AreNear(v.in, v.out, kStraightTolerance)) {
    AddPoint(v.at + Offset(v.in));
  } else if (Cross(v.in, v.out) > 0 && !IsReversal(v)) {
    AddInnerJoin(corner);
  } else {
    AddOuterJoin(v);
  }
}

void PDIStrokePolygonBuilder::AddWedge(const PDIStrokeCorner& corner) {
  const PDIStrokeVertex& v = corner.vertex;
  AddPoint(v.at);
  AddPoint(v.at + Offset(v.in));
  AddJoin(corner);
  AddPoint(v.at + Offset(v.out));
}

void PDIStrokePolygonBuilder::AddOuterJoin(const PDIStrokeVertex& v) {
  const PDILineJoin join = JoinAt(v);
  if (join == PDILineJoin::kRound) return AddRoundJoin(v);

  const Wedge wedge(v, Offset(v.in), Offset(v.out), pen_.halfWidth);
  const auto bevel = [&](PDIPointD from, PDIPointD to) {
    AddPoint(from);
    AddPoint(to);
  };
  const auto bevelThrough = [&](PDIPointD middle) {
    AddPoint(wedge.from);
    bevel(middle, wedge.to);
  };
  switch (join) {
    case PDILineJoin::kMiter:
      if (wedge.miterLength <= pen_.miterLength) return AddPoint(wedge.miter);
      break;
    case PDILineJoin::kClippedMiter: {
      if (wedge.miterLength <= clippedMiterLength_) return AddPoint(wedge.miter);
      const double run = std::max(clippedMiterLength_ - pen_.halfWidth * wedge.cosHalfTurn, 0.0) / wedge.sinHalfTurn;
      return bevel(wedge.from + v.in * run, wedge.to - v.out * run);
    }
    case PDILineJoin::kDeadBandClippedMiter:
    case PDILineJoin::kDeadBandMiter: {
      const double extent =
          DeadBandExtent(wedge, join == PDILineJoin::kDeadBandClippedMiter, pen_.miterLength, pen_.halfWidth);
      return bevel(wedge.from + (wedge.miter - wedge.from) * extent, wedge.to + (wedge.miter - wedge.to) * extent);
    }
    case PDILineJoin::kTriangle: return bevelThrough(v.at + wedge.bisector * pen_.halfWidth);
    case PDILineJoin::kThroughCentre:
      // Among touched pixels a notch between neighbours could not be seen.
      if (pen_.pixelRule == PDIPixelRule::kTouched && AreNear(PixelOf(wedge.from), PixelOf(wedge.to), 1)) break;
      return bevelThrough(v.at);
    default: break;
  }
  bevel(wedge.from, wedge.to);
}

void PDIStrokePolygonBuilder::AddRoundJoin(const PDIStrokeVertex& v) {
  const PDIPointD from = pen_.ToDevice(v.at + Offset(v.in));
  const PDIPointD to = pen_.ToDevice(v.at + Offset(v.out));
  AddDevicePoint(from);
  if (PixelOf(from) == PixelOf(to)) return AddDevicePoint(to);
  if (Dot(v.in, v.out) >= 0) return AddArc(v.at, v.in, v.out);
  const PDIPointD bisector = PDIStrokeNormalize(v.in - v.out);
  const PDIPointD halfWay{bisector.y, -bisector.x};
  AddArc(v.at, v.in, halfWay);
  AddArc(v.at, halfWay, v.out);
}

// The arc that the left side describes while the line turns right, by a quarter turn at most, without its first point.
void PDIStrokePolygonBuilder::AddArc(PDIPointD centre, PDIPointD fromDirection, PDIPointD toDirection) {
  const double tanQuarterTurn = Length(fromDirection - toDirection) / (2 + Length(fromDirection + toDirection));
  const double handle = 4.0 / 3 * tanQuarterTurn * pen_.halfWidth;
  const PDIPointD from = centre + Offset(fromDirection);
  const PDIPointD to = centre + Offset(toDirection);
  const PDICubic arc{from, from + fromDirection * handle, to - toDirection * handle, to};
  const auto add = [this](PDIPointD point, PDIPointD) {
    AddDevicePoint(point);
    return status_;
  };
  status_ =
      PDIBezierFlatten(arc.Mapped([this](PDIPointD p) { return pen_.ToDevice(p); }), pen_.flatness, pen_.visible, add);
}

}  // namespace inkcount
