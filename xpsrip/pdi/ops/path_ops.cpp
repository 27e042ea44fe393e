// Path operators in user space, arcs, and saving the path.
#include "xpsrip/pdi/ops/path_ops.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "xpsrip/base/scope_guard.h"
#include "xpsrip/pdi/ops/matrix_ops.h"

namespace inkcount {
namespace {

constexpr double kQuarterTurn = 90;
constexpr double kFullTurn = 360;

// How far the control points of a quarter circle lie from its ends, in radii.
constexpr float kQuarterHandle = 0.55228474983079f;

PDIPoint Snapped(const PDIContext& context, PDIPoint p) {
  // The shift follows the CTM, so it is half a device pixel at any scale. Zero counts as positive:
  // 0 becomes 0.5 and -1.5 becomes -2, so points on either side of zero move apart.
  const PDIPoint device = PDIRtransform(context, p);
  return device + PDIPoint{device.x >= 0 ? 0.5f : -0.5f, device.y >= 0 ? 0.5f : -0.5f};
}

PDIError MoveOrLineTo(PDIContext& context, PDIPoint device) {
  PDIPathStore& path = context.path;
  return path.figureFlags().has(PDIFigureFlag::kNotStroked) ? path.LineTo(device) : path.MoveTo(device);
}

std::array<PDIPoint, 4> Corners(const PDIBox& box) {
  return {{{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}}};
}

// Runs `add`, and takes back what it added if it fails.
template <typename Add>
PDIError AllOrNothing(PDIContext& context, Add add) {
  const PDIPathState before = context.path.state();
  const PDIError status = add();
  if (Failed(status)) context.path.Restore(before);
  return status;
}

// Exact on the axes, where the pieces of an arc meet.
PDIPointD UnitVector(double degrees) {
  const double quarters = degrees / kQuarterTurn;
  if (quarters != std::floor(quarters)) {
    return {std::cos(degrees * kRadiansPerDegree), std::sin(degrees * kRadiansPerDegree)};
  }
  constexpr std::array<PDIPointD, 4> kAxes{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
  // Masking with 3 wraps whole turns and negative angles alike: 450 degrees is 5 quarters and
  // gives (0, 1), -90 is -1 quarter and gives (0, -1). The angles that Add passes stay within a
  // few turns, so the cast cannot overflow.
  return kAxes[static_cast<int>(quarters) & 3];
}

// An arc with increasing angles; one with decreasing angles is its mirror image about the horizontal.
struct Arc {
  PDIPointD centre;
  double radius;
  // 1 for PDIRarc, -1 for PDIRarcn. AddArc multiplies the angles by it and Place the heights, so
  // the two cancel: PDIRarcn from 90 to 0 runs from -90 up to 0, and its start (0, -1) is flipped
  // back to (0, 1).
  double ySign;

  PDIPoint Place(PDIPointD unit) const { return (centre + PDIPointD{unit.x, unit.y * ySign} * radius).As<float>(); }

  PDIError Connect(PDIContext& context, double angle) const {
    const PDIFigureFlags flags = context.path.figureFlags();
    // Runs on every way out, failures included, so that the arc's own curves are added with the
    // caller's marks and not the connector's.
    const ScopeGuard restoreFlags([&] { context.path.setFigureFlags(flags); });
    // The connector replaces the other marks, except that a gap in the stroke must stay one.
    PDIFigureFlags connector = PDIFigureFlag::kArcConnector;
    connector.set(PDIFigureFlag::kNotStroked, flags.has(PDIFigureFlag::kNotStroked));
    if (context.clientKind == PDIClientKind::kXPS) context.path.setFigureFlags(connector);
    const PDIPoint start = Place(UnitVector(angle));
    return context.path.empty() ? PDIRmoveto(context, start) : PDIRlineto(context, start);
  }

  PDIError AddPiece(PDIContext& context, double from, double to) const {
    // The handle that makes a cubic follow a circular arc, in radii: a quarter turn gives 4/3 *
    // tan(22.5 degrees) = 0.5523, the same as kQuarterHandle.
    const double handle = 4.0 / 3 * std::tan((to - from) * kRadiansPerDegree / 4);
    const PDIPointD start = UnitVector(from);
    const PDIPointD end = UnitVector(to);
    const PDIPoint c1 = Place(start + PDIPointD{-start.y, start.x} * handle);
    const PDIPoint c2 = Place(end - PDIPointD{-end.y, end.x} * handle);
    constexpr float kSamePoint = 0.01f;
    // Leaves out a piece too small for its controls to differ from its ends once rounded to float.
    // With radius 0 this drops each piece, and only what Connect added remains.
    if (c1 == Place(start) && c2 == Place(end) && Length(c2 - c1) < kSamePoint) return PDIError::kOk;
    return PDIRcurveto(context, c1, c2, Place(end));
  }

  // In pieces that end on the axes.
  PDIError Add(PDIContext& context, double startAngle, double endAngle) const {
    // What is left beyond the last axis is dropped when it is no more than this.
    constexpr double kLeastSweep = 0.05;
    // Further pairs of turns change nothing under either fill rule.
    constexpr double kLongestSweep = 4 * kFullTurn;
    double sweep = endAngle - startAngle;
    // Brings a negative sweep into one turn: 350 to 10 gives -340 and becomes 20. A positive sweep
    // keeps its full turns, so 0 to 360 draws a whole circle, while 360 to 0 becomes 0 and draws
    // no curve.
    if (sweep < 0) sweep -= kFullTurn * std::floor(sweep / kFullTurn);
    // Takes away whole pairs of turns: 2000 becomes 720 + 560 = 1280.
    if (!(sweep >= 0 && sweep <= kLongestSweep)) sweep = 2 * kFullTurn + std::fmod(std::abs(sweep), 2 * kFullTurn);

    double angle = std::fmod(startAngle, kFullTurn);
    const double end = angle + sweep;
    RETURN_IF_FAILED(Connect(context, angle));
    // From 30 to 200 the pieces are 30 to 90, 90 to 180 and 180 to 200; `angle` then becomes 270,
    // past the end, and the loop stops. A start on an axis adds no piece in the first pass.
    for (double next = std::ceil(angle / kQuarterTurn) * kQuarterTurn;; next += kQuarterTurn) {
      if (next > angle) RETURN_IF_FAILED(AddPiece(context, angle, std::min(next, end)));
      angle = next;
      if (end - angle <= kLeastSweep) return PDIError::kOk;
    }
  }
};

PDIError AddArc(PDIContext& context, const Arc& arc, double startAngle, double endAngle) {
  // The sum is taken in double, where three finite floats cannot overflow, so it is finite exactly
  // when all three are.
  if (!arc.centre.IsFinite() || !std::isfinite(arc.radius + startAngle + endAngle)) return PDIError::kOutOfRange;
  return AllOrNothing(context, [&] { return arc.Add(context, startAngle * arc.ySign, endAngle * arc.ySign); });
}

// The flatness and the box of interest that every fill glues its path with.
PDIError GluePath(const PDIContext& context, const PDIPath& path, PDIVertexList& polygon) {
  // In inches for each pixel of flatness.
  constexpr float kHugeCurveTolerance = 375;
  const float flatness = context.graphics.flatness;
  // For an XPS client at 600 pixels an inch, flatness 1 lets curves with huge coordinates stray by
  // 375 * 600 = 225000 pixels. For other clients both tolerances are equal.
  const float coarsening =
      context.clientKind == PDIClientKind::kXPS ? kHugeCurveTolerance * context.device.resolution.x : 1;
  return polygon.PDIGluePath(path, {flatness, flatness * coarsening}, context.clip.Surroundings());
}

// The points of PDIRellipse's figure in device space: its start, then the controls and end of each curve.
using EllipseOutline = std::array<PDIPoint, 13>;

EllipseOutline EllipseDevicePoints(const PDIContext& context, PDIPoint centre, PDIPoint radii) {
  const std::array<PDIPoint, 5> axes{{{-radii.x, 0}, {0, -radii.y}, {radii.x, 0}, {0, radii.y}, {-radii.x, 0}}};
  EllipseOutline outline;
  outline[0] = PDIRtransform(context, centre + axes[0]);
  for (size_t i = 1; i < axes.size(); ++i) {
    const PDIPoint from = axes[i - 1];
    const PDIPoint to = axes[i];
    PDIPoint* const curve = &outline[3 * i - 2];
    curve[0] = PDIRtransform(context, centre + from + to * kQuarterHandle);
    curve[1] = PDIRtransform(context, centre + to + from * kQuarterHandle);
    curve[2] = PDIRtransform(context, centre + to);
  }
  return outline;
}

}  // namespace

PDIError PDIRrlinetods(PDIContext& context, PDIPoint distance) {
  // PDIRcurrentpoint answers (0, 0) for an empty path, so without this test the distance would be
  // measured from the origin.
  if (context.path.empty()) return PDIError::kNoCurrentPoint;
  return PDIRlinetods(context, PDIRcurrentpoint(context) + distance);
}

PDIError PDIRquadcurvetods(PDIContext& context, PDIPoint control, PDIPoint end) {
  const PDIPointD start = PDIRcurrentpoint(context).As<double>();
  // The cubic's controls lie two thirds of the way from each end to the quadratic's control: start
  // (0, 0), control (3, 3) and end (6, 0) give (2, 2) and (4, 2).
  const PDIPointD c1 = start + (control.As<double>() - start) * (2.0 / 3);
  const PDIPointD c2 = c1 + (end.As<double>() - start) * (1.0 / 3);
  return PDIRcurvetods(context, c1.As<float>(), c2.As<float>(), end);
}

PDIError PDIRpolygon(PDIContext& context, std::span<const PDIPoint> points) {
  // A mirroring CTM reverses the sense in which figures mapped through it turn. These points are
  // not mapped, so reversing their order gives them the same sense.
  const bool mirrored = PDIRcurrentmatrix(context).Determinant() < 0;
  return context.path.AddPolygon(points, mirrored ? PDIPointOrder::kReversed : PDIPointOrder::kAsGiven);
}

PDIError PDIRrectds(PDIContext& context, const PDIBox& box) {
  return context.path.AddPolygon(Corners(box), PDIPointOrder::kAsGiven);
}

PDIError PDIRrect(PDIContext& context, const PDIBox& box) {
  std::array<PDIPoint, 4> corners = Corners(box);
  // Each corner is mapped by itself, because a rotating or skewing CTM turns the box into a
  // parallelogram. The mapping already reverses the sense under a mirroring CTM, so the order is
  // passed as given.
  for (PDIPoint& corner : corners) corner = PDIRtransform(context, corner);
  return context.path.AddPolygon(corners, PDIPointOrder::kAsGiven);
}

PDIError PDIRmoveto(PDIContext& context, PDIPoint p) { return MoveOrLineTo(context, PDIRtransform(context, p)); }

PDIError PDIRlineto(PDIContext& context, PDIPoint p) { return PDIRlinetods(context, PDIRtransform(context, p)); }

PDIError PDIRcurveto(PDIContext& context, PDIPoint c1, PDIPoint c2, PDIPoint end) {
  return PDIRcurvetods(context, PDIRtransform(context, c1), PDIRtransform(context, c2), PDIRtransform(context, end));
}

PDIError PDIRmovetosnap(PDIContext& context, PDIPoint p) { return MoveOrLineTo(context, Snapped(context, p)); }

PDIError PDIRlinetosnap(PDIContext& context, PDIPoint p) { return PDIRlinetods(context, Snapped(context, p)); }

PDIError PDIRcurvetosnap(PDIContext& context, PDIPoint c1, PDIPoint c2, PDIPoint end) {
  return PDIRcurvetods(context, Snapped(context, c1), Snapped(context, c2), Snapped(context, end));
}

PDIError PDIRellipse(PDIContext& context, PDIPoint centre, PDIPoint radii) {
  const EllipseOutline outline = EllipseDevicePoints(context, centre, radii);
  return AllOrNothing(context, [&] {
    RETURN_IF_FAILED(MoveOrLineTo(context, outline[0]));
    for (size_t i = 1; i < outline.size(); i += 3) {
      RETURN_IF_FAILED(PDIRcurvetods(context, outline[i], outline[i + 1], outline[i + 2]));
    }
    return PDIError::kOk;
  });
}

PDIError PDIGlueEllipse(const PDIContext& context, PDIPoint centre, PDIPoint radii, PDIVertexList& polygon) {
  const EllipseOutline outline = EllipseDevicePoints(context, centre, radii);
  // These points bypass the path operators, which would answer kOutOfRange, so the test is made
  // here.
  if (!std::all_of(outline.begin(), outline.end(), [](PDIPoint p) { return p.IsFinite(); })) {
    return PDIError::kOutOfRange;
  }
  const PDIPathOp curve{PDIPathVerb::kCurve};
  const std::array<PDIPathOp, 5> ops{{{PDIPathVerb::kMove}, curve, curve, curve, curve}};
  return GluePath(context, {outline, ops}, polygon);
}

PDIError PDIRarc(PDIContext& context, PDIPoint centre, float radius, float startAngle, float endAngle) {
  return AddArc(context, {centre.As<double>(), radius, 1}, startAngle, endAngle);
}

PDIError PDIRarcn(PDIContext& context, PDIPoint centre, float radius, float startAngle, float endAngle) {
  return AddArc(context, {centre.As<double>(), radius, -1}, startAngle, endAngle);
}

PDIError PDIGlueCurrentPath(const PDIContext& context, PDIVertexList& polygon) {
  return GluePath(context, context.path.current(), polygon);
}

PDIPathGuard::PDIPathGuard(PDIContext& context)
    : context_(context),
      path_(context.path.Save()),
      clip_(context.clip),
      savedClipCount_(std::exchange(context.savedClipCount, 0)) {}

PDIPathGuard::~PDIPathGuard() {
  context_.path.Restore(path_);
  context_.clip = std::move(clip_);
  context_.savedClipCount = savedClipCount_;
}

void PDIPathGuard::Restore() {
  context_.path.Restore(path_);
  // Keeps the path saved, so that new paths are again built behind it and a later Restore or the
  // destructor can still go back to it.
  context_.path.Save();
  // Copied, not moved, since clip_ is needed again. The count of saved clips is left for the
  // destructor to put back.
  context_.clip = clip_;
}

}  // namespace inkcount
