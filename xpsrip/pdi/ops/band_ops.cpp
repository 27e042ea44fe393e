// A band goes to the scan of few sides when it can, and otherwise through the current path like any other polygon.
#include "xpsrip/pdi/ops/band_ops.h"

#include <algorithm>

#include "xpsrip/pdi/clip/band_scan.h"
#include "xpsrip/pdi/ops/matrix_ops.h"
#include "xpsrip/pdi/ops/paint_ops.h"
#include "xpsrip/pdi/ops/path_ops.h"
#include "xpsrip/pdi/state/device.h"
#include "xpsrip/pdi/state/workspace.h"

namespace inkcount {
namespace {

enum class BandFill { kDone, kAsPath };

// Rectangles have a rounding of their own, which the general fill knows.
BandFill FillFewSides(PDIContext& context, PDIWorkspace& work, std::span<const PDIPoint> points, PDIError& status) {
  PDIVertexList& polygon = work.polygon;
  status = polygon.Assign(points);
  if (Failed(status) || polygon.empty() || !polygon.box().As<double>().Meets(context.clip.Surroundings())) {
    return BandFill::kDone;
  }
  if (polygon.IsPixelRect() || !PDIHasFewSides(polygon)) return BandFill::kAsPath;
  status = PDIBeginPage(context);
  if (Failed(status)) return BandFill::kDone;
  work.merger.Begin(*context.device.target, context.device.origin);
  status = PDIScanFewSides(context.clip, polygon, context.pool.work(), work.scan.clippedSpans,
                           [&](const PDIRows& rows) { return work.merger.Add(rows); });
  if (!Failed(status)) status = work.merger.Flush();
  return BandFill::kDone;
}

}  // namespace

PDIError PDIRfillband(PDIContext& context, std::span<const PDIPoint> points) {
  if (!std::all_of(points.begin(), points.end(), [](PDIPoint p) { return p.IsFinite(); })) {
    return PDIError::kOutOfRange;
  }
  if (points.empty() || context.clip.empty() || Failed(PDIcheckmatrix(context)) ||
      context.device.mode == PDIDeviceMode::kNone) {
    return PDIError::kOk;
  }
  BandFill fill = BandFill::kAsPath;
  if (context.graphics.pixelRule == PDIPixelRule::kCentre) {
    RETURN_IF_FAILED(PDIWithWorkspace(context, [&](PDIWorkspace& work) {
      PDIError status = PDIError::kOk;
      fill = FillFewSides(context, work, points, status);
      return status;
    }));
  }
  if (fill == BandFill::kDone) return PDIError::kOk;
  const PDIPathGuard path(context);
  PDIRnewpath(context);
  RETURN_IF_FAILED(PDIRpolygon(context, points));
  return PDIReofill(context);
}

}  // namespace inkcount
