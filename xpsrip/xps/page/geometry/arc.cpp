#include "xpsrip/xps/page/geometry/arc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "xpsrip/base/status.h"
#include "xpsrip/pdi/ops/matrix_ops.h"
#include "xpsrip/pdi/ops/path_ops.h"

namespace inkcount {
namespace {

constexpr double kFullTurn = 360;

// The ellipse in its own frame, whose axes are the ellipse's. Angles are those of the circle that it is stretched from.
struct CentredArc {
  PDIPointD radii;
  double startDegrees;
  double sweepDegrees;  // Between -180 and 180: the engine finds the way round from the direction.
};

double DegreesBetween(PDIPointD from, PDIPointD to) {
  return std::atan2(Cross(from, to), Dot(from, to)) * (180 / std::numbers::pi);
}

// The end point to centre conversion of the SVG 1.1 implementation notes.
CentredArc Centre(PDIPoint start, const XPSArc& arc, float rotation) {
  const PDIPointD halfChord = (start.As<double>() - arc.end.As<double>()) * 0.5;
  const PDIPointD p = PDIMatrixD::Rotation(-rotation).MapDistance(halfChord);
  PDIPointD radii = {std::abs(arc.radii.x), std::abs(arc.radii.y)};

  // On the unit circle the chord runs from `half` to -`half`, as seen from its own middle.
  PDIPointD half = {p.x / radii.x, p.y / radii.y};
  const double reach = Length(half);
  if (reach > 1) {
    radii = radii * reach;
    half = half * (1 / reach);
  }
  const double offset = std::sqrt(std::max(1 - reach * reach, 0.0)) / reach;
  const PDIPointD centre = PDIPointD{half.y, -half.x} * (arc.large == arc.clockwise ? -offset : offset);
  return {radii, DegreesBetween({1, 0}, half - centre), DegreesBetween(half - centre, -half - centre)};
}

// Draws about the origin, where single precision is finest, and then moves the arc to begin exactly at `start`.
PDIError XPSArcDraw(PDIContext& context, PDIPoint start, const CentredArc& arc, float rotation, bool clockwise) {
  const PDIMatrixGuard matrix(context);
  const PDIMatrix stretch = PDIMatrix::Scaling(static_cast<float>(arc.radii.x / arc.radii.y), 1);
  PDIRsetmatrix(context, stretch.Then(PDIMatrix::Rotation(rotation)));

  double sweep = arc.sweepDegrees;
  if (clockwise != (sweep > 0)) sweep += clockwise ? kFullTurn : -kFullTurn;
  const size_t firstPoint = PDIRcurrentpath(context).points.size();
  const auto draw = clockwise ? PDIRarc : PDIRarcn;
  RETURN_IF_FAILED(draw(context, {0, 0}, static_cast<float>(arc.radii.y), static_cast<float>(arc.startDegrees),
                        static_cast<float>(arc.startDegrees + sweep)));
  return PDIpathShiftPoints(context, firstPoint, start - PDIRcurrentpath(context).points[firstPoint]);
}

}  // namespace

PDIError XPSArcToCurves(PDIContext& context, const XPSArc& arc) {
  if (PDIRcurrentpath(context).empty()) return PDIError::kNoCurrentPoint;
  if (!arc.end.IsFinite() || !arc.radii.IsFinite() || !std::isfinite(arc.rotation)) return PDIError::kOutOfRange;
  const PDIPoint start = PDIRcurrentpoint(context);
  if (start == arc.end || arc.radii.x == 0 || arc.radii.y == 0) return PDIRlinetods(context, arc.end);

  const auto rotation = static_cast<float>(std::fmod(arc.rotation, kFullTurn));
  const CentredArc centred = Centre(start, arc, rotation);
  if (centred.sweepDegrees == 0) return PDIError::kOk;
  return XPSArcDraw(context, start, centred, rotation, arc.clockwise);
}

}  // namespace inkcount
