// Filling and stroking the current path.
#include "xpsrip/pdi/ops/paint_ops.h"

#include <algorithm>
#include <array>

#include "xpsrip/pdi/fill/fast_fill.h"
#include "xpsrip/pdi/ops/matrix_ops.h"
#include "xpsrip/pdi/ops/path_ops.h"
#include "xpsrip/pdi/path/fixed.h"
#include "xpsrip/pdi/scan/edge.h"
#include "xpsrip/pdi/state/device.h"
#include "xpsrip/pdi/state/workspace.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// Round caps and joins of a huge pen could otherwise turn a small path into gigabytes.
constexpr size_t kMaxOutlinePoints = size_t{1} << 23;

bool CanPaint(const PDIContext& context) {
  return !context.path.empty() && !Failed(PDIcheckmatrix(context)) && context.device.mode != PDIDeviceMode::kNone;
}

// Whether the scan converter would find the polygon's pixels as those of an upright box in one stretch of rows: a
// rectangle whose corners agree exactly in fixed point, filled whole under the pixel-centre rule, far inside the range
// where its corners need no bending.
bool ScansAsUprightBox(const PDIVertexList& polygon, PDIFillRule fillRule, PDIPixelRule rule) {
  constexpr auto kReach = static_cast<float>(kPDIMaxDeviceSize);
  const PDIBox& box = polygon.box();
  return fillRule != PDIFillRule::kOutline && rule == PDIPixelRule::kCentre && box.x0 > -kReach && box.y0 > -kReach &&
         box.x1 < kReach && box.y1 < kReach && polygon.IsExactRect();
}

// An upright rectangle under a clip of pixels, cut by the clip as the scan converter's rows would be, without the
// converter: it would find the window of its scan as one stretch of rows that span the window's columns, crossed by the
// box's left edge, and by its right one unless that lies right of the window.
PDIError FillBoxUnderPixels(PDIContext& context, PDIWorkspace& work, const PDIPixelRegion& pixels) {
  const PDIBox& box = work.polygon.box();
  const PixelBox window =
      context.clip.Window(PDIPixelRule::kCentre).Intersect(PDIScannedPixels(box, PDIPixelRule::kCentre));
  RETURN_IF_FAILED(PDIBeginPage(context));
  PDISpanMerger& merger = work.merger;
  merger.Begin(*context.device.target, context.device.origin);
  if (window.empty()) return merger.Flush();

  const uint64_t edges = PDILiesRightOfWindow(PDIFloatToFix(box.x1), window) ? 1 : 2;
  if (!context.pool.work().Spend(cost::ScannedRows(edges))) return PDIError::kOutOfMemory;
  const PDISpan columns{window.x0, window.x1};
  size_t cursor = 0;
  RETURN_IF_FAILED(pixels.Intersect({window.y0, window.y1, {&columns, 1}}, cursor, work.scan.clippedSpans,
                                    [&](const PDIRows& rows) { return merger.Add(rows); }));
  return merger.Flush();
}

// The rest of PDIFillWorkPolygon, for a polygon that the clip's surroundings meet.
PDIError FillMeetingPolygon(PDIContext& context, PDIWorkspace& work, PDIFillRule fillRule, PDIPixelRule pixelRule,
                            bool isPixelRect) {
  const PDIVertexList& polygon = work.polygon;
  const PDIClipRegion& clip = context.clip;
  if (isPixelRect) {
    const PDIClipRelation relation = clip.PDIClipTestBox(polygon.box());
    if (relation == PDIClipRelation::kOutside) return PDIError::kOk;
    if (relation == PDIClipRelation::kInside) {
      PixelBox box = PDIRectanglePixels(polygon.box(), pixelRule);
      // However thin, a rule or an underline of XPS shows.
      if (context.clientKind == PDIClientKind::kXPS) {
        box = {box.x0, box.y0, std::max(box.x0, box.x1), std::max(box.y0, box.y1)};
      }
      return PDIfillrect(context, box);
    }
    if (clip.isRectangular()) return PDIfillrect(context, clip.RectangleWindow(polygon.box(), pixelRule));
    if (ScansAsUprightBox(polygon, fillRule, pixelRule)) return FillBoxUnderPixels(context, work, *clip.pixels());
  }

  RETURN_IF_FAILED(PDIBeginPage(context));
  work.merger.Begin(*context.device.target, context.device.origin);
  RETURN_IF_FAILED(
      clip.Scan(polygon, fillRule, pixelRule, work.scan, [&](const PDIRows& rows) { return work.merger.Add(rows); }));
  return work.merger.Flush();
}

}  // namespace

PDIError PDIFillWorkPolygon(PDIContext& context, PDIWorkspace& work, PDIFillRule fillRule, PDIPixelRule pixelRule) {
  const PDIVertexList& polygon = work.polygon;
  if (polygon.empty() || !polygon.box().As<double>().Meets(context.clip.Surroundings())) return PDIError::kOk;
  return FillMeetingPolygon(context, work, fillRule, pixelRule, polygon.IsPixelRect());
}

PDIError PDIFillWorkPixelRect(PDIContext& context, PDIWorkspace& work, PDIFillRule fillRule, PDIPixelRule pixelRule) {
  return FillMeetingPolygon(context, work, fillRule, pixelRule, /*isPixelRect=*/true);
}

namespace {

PDIError PDIFillPolygon(PDIContext& context, PDIWorkspace& work, std::span<const PDIPoint> points) {
  RETURN_IF_FAILED(work.polygon.Assign(points));
  return PDIFillWorkPolygon(context, work, PDIFillRule::kNonZero, context.graphics.pixelRule);
}

// The rectangle of an upright stroke takes every pixel that it touches, unless that is only one.
PDIError PDIFillFixedRect(PDIContext& context, PDIWorkspace& work, const PDIBox& box) {
  const PDIClipRegion& clip = context.clip;
  const PDIClipRelation relation = clip.PDIClipTestBox(box);
  if (relation == PDIClipRelation::kOutside) return PDIError::kOk;
  if (relation == PDIClipRelation::kPartly && !clip.isRectangular()) {
    const PDIBox b = box.Intersection(clip.outline().Grown(1));
    return PDIFillPolygon(context, work,
                          std::array<PDIPoint, 4>{{{b.x0, b.y0}, {b.x0, b.y1}, {b.x1, b.y1}, {b.x1, b.y0}}});
  }
  const PixelBox pixels = clip.RectangleWindow(box, PDIPixelRule::kTouched);
  return pixels.width() == 1 && pixels.height() == 1 ? PDIError::kOk : PDIfillrect(context, pixels);
}

PDIError FillPath(PDIContext& context, PDIWorkspace& work, PDIFillRule rule) {
  const PDIPath path = context.path.current();
  RETURN_IF_FAILED(PDIGlueCurrentPath(context, work.polygon));
  if (rule == PDIFillRule::kNonZero && path.flags.has({PDIPathFlag::kPixelCentres, PDIPathFlag::kFastFill})) {
    const PDIError status =
        PDIFastFill(context.pool, work.polygon, context.clip.Window(PDIPixelRule::kCentre),
                    [&](int32_t y, PDISpan span) { return PDIRclipspanfill(context, span.x0, y, span.x1); });
    if (!Failed(status)) return status;
  }
  const bool centres = path.flags.has(PDIPathFlag::kPixelCentres);
  return PDIFillWorkPolygon(context, work, rule, centres ? PDIPixelRule::kCentre : context.graphics.pixelRule);
}

PDIStrokeSetup StrokeSetup(const PDIContext& context) {
  const PDIGraphicsState& graphics = context.graphics;
  PDIMatrix matrix = PDIRcurrentmatrix(context);
  // A matrix that maps everything to one point has no scale; the last one that had stands in for it.
  if (matrix.MapsLike({0, 0, 0, 0, matrix.tx, matrix.ty})) {
    matrix = PDIRcurrentimatrix(context).Inverse().value_or(matrix);
  }
  return {graphics.line,
          graphics.dash,
          matrix,
          graphics.flatness,
          graphics.pixelRule,
          context.clientKind,
          context.clip.Surroundings()};
}

}  // namespace

PDIError PDIRfill(PDIContext& context, PDIFillRule rule) {
  if (CanPaint(context) && !context.clip.empty()) {
    RETURN_IF_FAILED(PDIWithWorkspace(context, [&](PDIWorkspace& work) { return FillPath(context, work, rule); }));
  }
  PDIRnewpath(context);
  return PDIError::kOk;
}

PDIError PDIRstroke(PDIContext& context) {
  if (CanPaint(context)) {
    RETURN_IF_FAILED(PDIWithWorkspace(context, [&](PDIWorkspace& work) {
      const auto polygon = [&](std::span<const PDIPoint> points) { return PDIFillPolygon(context, work, points); };
      const auto rectangle = [&](const PDIBox& box) { return PDIFillFixedRect(context, work, box); };
      return PDIStrokeOutline(StrokeSetup(context), context.path.current(), work.stroke, {polygon, rectangle});
    }));
  }
  PDIRnewpath(context);
  return PDIError::kOk;
}

PDIError PDIRstrokepath(PDIContext& context) {
  if (context.path.empty()) return PDIError::kOk;
  const PDIError status = PDIWithWorkspace(context, [&](PDIWorkspace& work) {
    RETURN_IF_FAILED(work.strokedPath.PDIPathCopy(context.path.current()));
    const PDIPath path = work.strokedPath.path();
    PDIRnewpath(context);
    PDIpathSetFlags(context, path.flags);
    const auto append = [&](std::span<const PDIPoint> points) {
      if (context.path.current().points.size() > kMaxOutlinePoints) return PDIError::kOutOfMemory;
      return PDIRpolygon(context, points);
    };
    return PDIStrokeOutline(StrokeSetup(context), path, work.stroke, {append});
  });
  if (Failed(status)) PDIRnewpath(context);
  return status;
}

PDIError PDIRclipspanfill(PDIContext& context, int32_t x0, int32_t y, int32_t x1) {
  PDIError status = PDIError::kOk;
  const PixelBox row{std::min(x0, x1), y, std::max(x0, x1), y};
  context.clip.ForEachSpan(row, context.graphics.pixelRule, [&](int32_t, PDISpan span) {
    if (!Failed(status)) status = PDIfillspan(context, span.x0, y, span.x1);
  });
  return status;
}

}  // namespace inkcount
