/*
 * Turns a stored geometry into the engine's current path, and that path into a clip.
 * XPSGeometryToPath empties the path, applies the geometry's transform under a matrix guard, and
 * passes the chosen figures to an XPSFigureWriter, whose snap flag picks between two sets of
 * engine operators. XPSPathFigureDraw builds the filled figures that way, clips to them and
 * empties the path again.
 */
#include "xpsrip/xps/page/geometry/geometry.h"

#include "xpsrip/pdi/ops/clip_ops.h"
#include "xpsrip/pdi/ops/matrix_ops.h"
#include "xpsrip/pdi/ops/path_ops.h"

namespace inkcount {
namespace {

constexpr float kLeastSegmentExtent = 0.0001f;

XPSErrorCode ReportIfFailed(XPSJob& job, PDIError error) {
  if (!Failed(error)) return XPSErrorCode::kOk;
  return XPSReportError(job, XPSErrorCode::kPdiError, "XPS error in XPSPathFigureDraw()");
}

}  // namespace

// Control points count as well as the end, so a curve that bulges out and returns to its start is
// kept.
bool XPSFigureWriter::IsDegenerate(PDIPoint from, const PDIPathSegment& segment) {
  return std::all_of(segment.points.begin(), segment.points.end(),
                     [from](PDIPoint point) { return AreNear(from, point, kLeastSegmentExtent); });
}

PDIError XPSFigureWriter::MoveTo(PDIPoint point) const {
  return snap_ ? PDIRmovetosnap(context_, point) : PDIRmoveto(context_, point);
}

PDIError XPSFigureWriter::LineTo(PDIPoint point) const {
  return snap_ ? PDIRlinetosnap(context_, point) : PDIRlineto(context_, point);
}

PDIError XPSFigureWriter::Add(const PDIPathSegment& segment) const {
  if (segment.verb == PDIPathVerb::kLine) return LineTo(segment.end());
  const auto points = segment.points;
  return snap_ ? PDIRcurvetosnap(context_, points[0], points[1], points[2])
               : PDIRcurveto(context_, points[0], points[1], points[2]);
}

PDIError XPSFigureWriter::XPSFigureAppend(const XPSFigure& figure) const {
  RETURN_IF_FAILED(MoveTo(figure.start));
  PDIPoint current = figure.start;
  for (const PDIPathSegment segment : figure.segments) {
    // A closing segment ends the figure: nothing after it is read.
    if (segment.closes()) return PDIRclosepath(context_);
    if (!IsDegenerate(current, segment)) RETURN_IF_FAILED(Add(segment));
    // Moves on past a dropped segment too, so the next one is measured from its own start in the
    // geometry.
    current = segment.end();
  }
  return PDIError::kOk;
}

bool XPSPathHasSegments(const PDIContext& context) {
  const PDIPath path = PDIRcurrentpath(context);
  return !path.empty() && path.ops.back().verb != PDIPathVerb::kMove;
}

XPSErrorCode XPSGeometryToPath(XPSJob& job, const XPSGeometry& geometry, XPSFigureChoice choice, bool snap) {
  PDIContext& context = *job.pdiState;
  PDIRnewpath(context);
  const PDIMatrixGuard matrix(context);
  if (geometry.transform) PDIRconcat(context, geometry.transform->matrix());
  // A singular matrix is a success with an empty path, so callers that need an outline must test
  // for that themselves.
  if (Failed(PDIRmatrixstatus(context))) return XPSErrorCode::kOk;

  const XPSFigureWriter writer(context, snap);
  const PDIError error = geometry.ForEachFigure([&](const XPSFigure& figure) {
    // A figure that is passed over has to give kOk, as any failure would end the walk.
    return figure.filled || choice == XPSFigureChoice::kAll ? writer.XPSFigureAppend(figure) : PDIError::kOk;
  });
  return ReportIfFailed(job, error);
}

XPSErrorCode XPSPathFigureDraw(XPSJob& job, const XPSGeometry& geometry) {
  RETURN_IF_FAILED(XPSGeometryToPath(job, geometry, XPSFigureChoice::kFilled, /*snap=*/false));
  const PDIError error = PDIRclip(*job.pdiState, geometry.fillRule);
  // Comes before the error is reported, so the path is empty whether or not the clip succeeded.
  PDIRnewpath(*job.pdiState);
  return ReportIfFailed(job, error);
}

}  // namespace inkcount
