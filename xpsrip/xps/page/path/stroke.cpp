#include "xpsrip/xps/page/path/stroke.h"

#include <algorithm>
#include <optional>

#include "xpsrip/base/scope_guard.h"
#include "xpsrip/pdi/brush/brush_fill.h"
#include "xpsrip/pdi/engine.h"
#include "xpsrip/xps/page/draw_scope.h"
#include "xpsrip/xps/page/geometry/scanner.h"

namespace inkcount {
namespace {

constexpr float kDefaultMiterLimit = 10;

// The line that carries the caps of a figure without length: a fraction of the thickness, but in device space long
// enough for the stroker to find its direction anywhere on a page.
constexpr float kCapLineInThicknesses = 0.0001f;
constexpr float kLeastCapLinePixels = 1.0f / 64;

// The markup's caps and the engine's are in the same order.
template <typename Cap>
PDILineCap ToLineCap(std::optional<Cap> cap) {
  return static_cast<PDILineCap>(cap.value_or(Cap::kFlat));
}

PDILineJoin ToLineJoin(std::optional<XPSST_LineJoin> join) {
  if (join == XPSST_LineJoin::kBevel) return PDILineJoin::kBevel;
  return join == XPSST_LineJoin::kRound ? PDILineJoin::kRound : PDILineJoin::kClippedMiter;
}

bool HasGaps(const XPSFigure& figure) {
  return std::any_of(figure.segments.ops.begin(), figure.segments.ops.end(),
                     [](PDIPathOp op) { return op.flags.has(PDIFigureFlag::kNotStroked); });
}

// Whether the figure is stroked but never leaves its start.
bool IsDot(const XPSFigure& figure) {
  PDIPoint current = figure.start;
  for (const PDIPathSegment segment : figure.segments) {
    if (!segment.stroked() || !XPSFigureWriter::IsDegenerate(current, segment)) return false;
    current = segment.end();
  }
  return !figure.segments.empty();
}

struct Line {
  PDIPoint from;
  PDIPoint to;
};

// The line that a closed figure of up to three lines covers, if they all lie on one; beginning at the figure's start
// where that is one of its ends.
std::optional<Line> XPSFigureSimplifyClosedLine(const XPSFigure& figure) {
  constexpr size_t kMaxLines = 3;
  const std::span<const PDIPoint> points = figure.segments.points;
  const bool onlyLines = points.size() == figure.segments.ops.size();
  if (!figure.closed() || !onlyLines || points.size() > kMaxLines + 1) return std::nullopt;

  Line line = {figure.start, figure.start};
  for (const PDIPoint point : points) {
    const PDIPoint along = line.to - line.from;
    if (Cross(along, point - line.from) != 0) return std::nullopt;
    if (Dot(along, point - line.to) >= 0) {
      line.to = point;
    } else if (Dot(along, point - line.from) < 0) {
      line.from = point;
    }
  }
  return line.from == line.to ? std::nullopt : std::optional(line);
}

// The stroked segment that leaves the figure's start, which a closing line must join.
std::optional<PDIPathSegment> OpeningSegment(const XPSFigure& figure) {
  PDIPoint current = figure.start;
  for (const PDIPathSegment segment : figure.segments) {
    const bool leavesStart = current == figure.start && !XPSFigureWriter::IsDegenerate(current, segment);
    if (leavesStart && segment.stroked()) return segment;
    current = segment.end();
  }
  return std::nullopt;
}

// Figures are added under the geometry's transform, and stroked and painted without it.
class StrokePainter {
 public:
  StrokePainter(XPSJob& job, const XPSGeometry& geometry, const XPSPen& pen, XPSBrush& brush, RMInfo& colorContext,
                bool snap)
      : job_(job),
        context_(*job.pdiState),
        geometry_(geometry),
        style_(pen.style),
        brush_(brush),
        colorContext_(colorContext),
        writer_(context_, snap),
        penMatrix_(context_) {}

  XPSErrorCode Paint() {
    if (geometry_.transform) PDIRconcat(context_, geometry_.transform->matrix());
    if (Failed(PDIRmatrixstatus(context_))) return XPSErrorCode::kOk;
    PDIRnewpath(context_);
    RETURN_IF_FAILED(geometry_.ForEachFigure([&](const XPSFigure& figure) {
      return HasGaps(figure) ? PaintFigureWithGaps(figure) : ReportIfFailed(Append(figure));
    }));
    RETURN_IF_FAILED(ReportIfFailed(StrokeAndFill()));
    return hasDots_ ? ReportIfFailed(PaintDots()) : XPSErrorCode::kOk;
  }

 private:
  XPSErrorCode ReportIfFailed(PDIError error) const {
    const XPSErrorCode status = XPSMapBrushError(error);
    return Failed(status) ? XPSReportError(job_, status, "XPS error stroking path") : status;
  }

  PDIError Append(const XPSFigure& figure) {
    hasDots_ |= IsDot(figure);
    const std::optional<Line> line = XPSFigureSimplifyClosedLine(figure);
    if (!line) return writer_.XPSFigureAppend(figure);
    // There and back twice, which gives both ends a join.
    RETURN_IF_FAILED(writer_.MoveTo(line->from));
    for (const PDIPoint point : {line->to, line->from, line->to}) RETURN_IF_FAILED(writer_.LineTo(point));
    return PDIRclosepath(context_);
  }

  // Both leave the path empty.
  PDIError StrokeAndFill() { return Fill(/*outline=*/true); }
  PDIError Fill(bool outline) {
    const PDIMatrixGuard figureMatrix(context_);
    const ScopeGuard emptyPath([&] { PDIRnewpath(context_); });
    penMatrix_.Restore();
    if (outline) RETURN_IF_FAILED(PDIRstrokepath(context_));
    if (PDIRcurrentpath(context_).empty()) return PDIError::kOk;
    return PDIBrushFill(context_, *brush_.engineBrush(), PDIFillRule::kNonZero, &colorContext_);
  }

  // The runs between the gaps are painted one by one, and knock each other out so that no overlap shows.
  XPSErrorCode PaintFigureWithGaps(const XPSFigure& figure) {
    XPSGroupScope group;
    const bool overlapsAreUnseen =
        !PDIRcurrentTransparency(context_) || (brush_.isOpaqueColor() && XPSGroupIsNeedless(job_));
    if (!overlapsAreUnseen) RETURN_IF_FAILED(group.Begin(job_, colorContext_, XPSGroupKind::kKnockout));
    RETURN_IF_FAILED(ReportIfFailed(StrokeAndFill()));
    const XPSErrorCode status = XPSMapBrushError(XPSPathFigureDrawStrokedElements(figure));
    if (Failed(status)) return XPSReportError(job_, status, "XPS error from XPSPathFigureDrawStrokedElements()");
    return group.End();
  }

  // Each run of stroked segments is stroked by itself. Once a stroked segment without length has passed, the
  // segments after it are marked to have no miter.
  PDIError XPSPathFigureDrawStrokedElements(const XPSFigure& figure) {
    RETURN_IF_FAILED(writer_.MoveTo(figure.start));
    PDIFigureFlags marks;
    PDIPoint current = figure.start;
    for (PDIPathSegment segment : figure.segments) {
      if (segment.closes()) segment.points = {&figure.start, 1};
      RETURN_IF_FAILED(DrawStrokedElement(segment, current, marks));
    }
    if (figure.closed()) RETURN_IF_FAILED(JoinOpening(figure, marks));
    return EndRun();
  }

  // The run that closes a figure goes on along the segment that leaves its start, which gives the start a join.
  PDIError JoinOpening(const XPSFigure& figure, PDIFigureFlags marks) {
    if (!XPSPathHasSegments(context_)) return PDIError::kOk;
    const std::optional<PDIPathSegment> opening = OpeningSegment(figure);
    return opening ? AddMarked(*opening, marks) : PDIError::kOk;
  }

  // Adds a stroked segment to the run, or ends the run at a gap; `current` moves to the segment's end.
  PDIError DrawStrokedElement(const PDIPathSegment& segment, PDIPoint& current, PDIFigureFlags& marks) {
    const bool degenerate = XPSFigureWriter::IsDegenerate(current, segment);
    current = segment.end();
    if (degenerate) {
      if (segment.stroked() && !segment.flags.has(PDIFigureFlag::kArcConnector)) marks = PDIFigureFlag::kNoMiter;
      return PDIError::kOk;
    }
    if (segment.stroked()) return AddMarked(segment, marks);
    RETURN_IF_FAILED(EndRun());
    return writer_.MoveTo(current);
  }

  PDIError AddMarked(const PDIPathSegment& segment, PDIFigureFlags marks) {
    PDIRsetfigureflags(context_, marks);
    const ScopeGuard unmark([&] { PDIRsetfigureflags(context_, {}); });
    return writer_.Add(segment);
  }

  PDIError EndRun() {
    if (!XPSPathHasSegments(context_)) PDIRnewpath(context_);
    return StrokeAndFill();
  }

  // A closed figure without length shows as a disc, an open one as its two caps.
  PDIError PaintDots() {
    RETURN_IF_FAILED(geometry_.ForEachFigure([&](const XPSFigure& figure) {
      return figure.closed() && IsDot(figure) ? XPSFigureRoundDot(figure.start) : PDIError::kOk;
    }));
    RETURN_IF_FAILED(Fill(/*outline=*/false));
    if (style_.startCap == PDILineCap::kFlat && style_.endCap == PDILineCap::kFlat) return PDIError::kOk;
    return geometry_.ForEachFigure([&](const XPSFigure& figure) {
      return !figure.closed() && IsDot(figure) ? XPSFigureCapDot(figure.start) : PDIError::kOk;
    });
  }

  PDIError XPSFigureRoundDot(PDIPoint centre) {
    RETURN_IF_FAILED(writer_.MoveTo(centre));
    return PDIRarc(context_, centre, style_.width / 2, 0, 360);
  }

  PDIError XPSFigureCapDot(PDIPoint centre) {
    const PDIPoint xAxis = PDIRdtransform(context_, {1, 0});
    const float length = std::max(style_.width * kCapLineInThicknesses, kLeastCapLinePixels / Length(xAxis));
    RETURN_IF_FAILED(writer_.MoveTo(centre));
    RETURN_IF_FAILED(PDIRrlinetods(context_, xAxis * length));
    return StrokeAndFill();
  }

  XPSJob& job_;
  PDIContext& context_;
  const XPSGeometry& geometry_;
  const PDILineStyle& style_;
  XPSBrush& brush_;
  RMInfo& colorContext_;
  const XPSFigureWriter writer_;
  const PDIMatrixGuard penMatrix_;
  bool hasDots_ = false;
};

}  // namespace

XPSErrorCode XPSPen::Assign(const XPSPathAttributes& attributes) {
  style = {.width = static_cast<float>(attributes.strokeThickness.value_or(1)),
           .miterLimit = static_cast<float>(attributes.strokeMiterLimit.value_or(kDefaultMiterLimit)),
           .join = ToLineJoin(attributes.strokeLineJoin),
           .startCap = ToLineCap(attributes.strokeStartLineCap),
           .endCap = ToLineCap(attributes.strokeEndLineCap),
           .dashCap = ToLineCap(attributes.strokeDashCap)};
  if (!attributes.strokeDashArray) return XPSErrorCode::kOk;
  if (attributes.strokeDashArray.view().empty()) return XPSErrorCode::kInvalidValue;

  // The markup measures dashes in thicknesses.
  dashOffset = static_cast<float>(style.width * attributes.strokeDashOffset.value_or(0));
  XPSGeometryScanner scanner(attributes.strokeDashArray);
  while (const std::optional<float> length = scanner.NextNumber()) {
    if (!dashes.Push(*length * style.width)) return XPSErrorCode::kOutOfMemory;
  }
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSPathStroke(XPSJob& job, const XPSGeometry& geometry, const XPSPen& pen, XPSBrush& brush,
                           RMInfo& colorContext, bool snap) {
  PDIContext& context = *job.pdiState;
  const PDIGraphicsGuard graphics(context);
  context.graphics.line = pen.style;
  if (Failed(PDIRsetdash(context, pen.dashes.span(), pen.dashOffset))) return XPSReportOutOfMemory(job);
  return StrokePainter(job, geometry, pen, brush, colorContext, snap).Paint();
}

}  // namespace inkcount
