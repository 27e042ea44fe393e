// A band or a ring goes to the scan of few sides when it can. Otherwise each goes through the current path like any
// other shape. A band that is a rectangle keeps the rounding of rectangles, but skips the path.
#include "xpsrip/pdi/ops/band_ops.h"

#include <algorithm>

#include "xpsrip/pdi/ops/matrix_ops.h"
#include "xpsrip/pdi/ops/paint_ops.h"
#include "xpsrip/pdi/ops/path_ops.h"
#include "xpsrip/pdi/state/device.h"
#include "xpsrip/pdi/state/workspace.h"

namespace inkcount {
namespace {

bool CanPaint(const PDIContext& context) {
  return !context.clip.empty() && !Failed(PDIcheckmatrix(context)) && context.device.mode != PDIDeviceMode::kNone;
}

PDIFewSidesFill FewSidesFill(PDIContext& context, PDIWorkspace& work) {
  return {*context.device.target, context.device.origin, context.pool.work(), work.scan, work.merger};
}

// Paints the figures of the polygons together, or sets `taken` to false and paints nothing.
PDIError FillFewSides(PDIContext& context, PDIWorkspace& work, std::span<const PDIVertexList* const> polygons,
                      bool& taken) {
  RETURN_IF_FAILED(PDIBeginPage(context));
  return PDIFillFewSides(context.clip, polygons, FewSidesFill(context, work), taken);
}

PDIError FillFewSides(PDIContext& context, PDIWorkspace& work, const PDIPolygonSides& first,
                      const PDIPolygonSides& second, bool& taken) {
  RETURN_IF_FAILED(PDIBeginPage(context));
  return PDIFillFewSides(context.clip, first, second, FewSidesFill(context, work), taken);
}

}  // namespace

PDIError PDIRfillband(PDIContext& context, std::span<const PDIPoint> points) {
  if (!std::all_of(points.begin(), points.end(), [](PDIPoint p) { return p.IsFinite(); })) {
    return PDIError::kOutOfRange;
  }
  if (points.empty() || !CanPaint(context)) return PDIError::kOk;
  bool taken = false;
  if (context.graphics.pixelRule == PDIPixelRule::kCentre) {
    RETURN_IF_FAILED(PDIWithWorkspace(context, [&](PDIWorkspace& work) {
      PDIVertexList& polygon = work.polygon;
      const PDIError status = polygon.Assign(points);
      taken = Failed(status) || polygon.empty() || !polygon.box().As<double>().Meets(context.clip.Surroundings());
      if (taken) return status;
      // A rectangle is filled as the path of its corners would be, without the path.
      if (polygon.IsPixelRect()) {
        taken = true;
        return PDIFillWorkPixelRect(context, work, PDIFillRule::kEvenOdd, PDIPixelRule::kCentre);
      }
      const PDIVertexList* const polygons[] = {&polygon};
      return FillFewSides(context, work, polygons, taken);
    }));
  }
  if (taken) return PDIError::kOk;
  const PDIPathGuard path(context);
  PDIRnewpath(context);
  RETURN_IF_FAILED(PDIRpolygon(context, points));
  return PDIReofill(context);
}

PDIRingFill::PDIRingFill(PMPool& pool) : borders_{Border(pool), Border(pool)} {}

PDIError PDIRingFill::PDIRfillring(PDIContext& context, const PDIBox& box, std::optional<PDIEllipse> outer,
                                   std::optional<PDIEllipse> inner) {
  // Without an inner border the path may be a rectangle.
  if (inner && CanPaint(context) && context.graphics.pixelRule == PDIPixelRule::kCentre) {
    bool taken = false;
    RETURN_IF_FAILED(FillBySides(context, box, outer, inner, taken));
    if (taken) return PDIError::kOk;
  }
  const PDIPathGuard path(context);
  PDIRnewpath(context);
  if (!outer) RETURN_IF_FAILED(PDIRrectds(context, box));
  for (const std::optional<PDIEllipse>& ellipse : {inner, outer}) {
    if (ellipse) RETURN_IF_FAILED(PDIRellipse(context, ellipse->centre, ellipse->radii));
  }
  return PDIReofill(context);
}

PDIError PDIRingFill::FillBySides(PDIContext& context, const PDIBox& box, const std::optional<PDIEllipse>& outer,
                                  const std::optional<PDIEllipse>& inner, bool& taken) {
  Border* outerBorder = Lookup(box, outer);
  Border* innerBorder = Lookup(box, inner);
  RETURN_IF_FAILED(Recall(context, box, outer, innerBorder, outerBorder));
  RETURN_IF_FAILED(Recall(context, box, inner, outerBorder, innerBorder));
  // A polygon of two figures is no rectangle.
  const PDIVertexList& outside = outerBorder->polygon;
  const PDIVertexList& inside = innerBorder->polygon;
  if (outside.empty() || inside.empty()) return PDIError::kOk;
  // What cannot show through the clip is not painted, nor does it begin a page.
  PDIBoxD both = outside.box().As<double>();
  both.Include({inside.box().x0, inside.box().y0});
  both.Include({inside.box().x1, inside.box().y1});
  if (!both.Meets(context.clip.Surroundings())) return taken = true, PDIError::kOk;
  return PDIWithWorkspace(context, [&](PDIWorkspace& work) {
    return FillFewSides(context, work, innerBorder->sides, outerBorder->sides, taken);
  });
}

PDIError PDIRingFill::Recall(PDIContext& context, const PDIBox& box, const std::optional<PDIEllipse>& ellipse,
                             const Border* keep, Border*& border) {
  if (border) return PDIError::kOk;
  border = Other(keep);
  return Flatten(context, box, ellipse, *border);
}

PDIRingFill::Border* PDIRingFill::Lookup(const PDIBox& box, const std::optional<PDIEllipse>& ellipse) {
  for (Border& border : borders_) {
    if (border.known && border.ellipse == ellipse && (ellipse || border.box == box)) return &border;
  }
  return nullptr;
}

PDIRingFill::Border* PDIRingFill::Other(const Border* border) {
  return border == &borders_[0] ? &borders_[1] : &borders_[0];
}

PDIError PDIRingFill::Flatten(PDIContext& context, const PDIBox& box, const std::optional<PDIEllipse>& ellipse,
                              Border& border) {
  border.known = false;
  // An ellipse is glued from its points, as its path would be, without building the path.
  if (ellipse) {
    RETURN_IF_FAILED(PDIGlueEllipse(context, ellipse->centre, ellipse->radii, border.polygon));
  } else {
    const PDIPathGuard path(context);
    PDIRnewpath(context);
    RETURN_IF_FAILED(PDIRrectds(context, box));
    RETURN_IF_FAILED(PDIGlueCurrentPath(context, border.polygon));
  }
  RETURN_IF_FAILED(border.sides.Collect(context.clip, border.polygon));
  border.known = true;
  border.ellipse = ellipse;
  border.box = box;
  return PDIError::kOk;
}

}  // namespace inkcount
