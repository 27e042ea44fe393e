// A geometry: figures in their own coordinates, which are replayed through the current matrix whenever they are used.
//
// The figures lie in one path, each beginning at a move. A record for each would cost a page of outlined text or of a
// map three allocations per contour.
#pragma once

#include <algorithm>
#include <cstddef>

#include "xpsrip/pdi/path/path.h"
#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/page/transform.h"

namespace inkcount {

// A view of one figure: a move, and the segments that follow it.
struct XPSFigure {
  PDIPoint start;
  PDIPath segments;
  bool filled;

  bool closed() const { return !segments.empty() && segments.ops.back().flags.has(PDIFigureFlag::kClosing); }
};

class XPSGeometry final : public XPSResource {
 public:
  static constexpr XPSResourceType kType = XPSResourceType::kGeometry;

  explicit XPSGeometry(PMPool& pool) : XPSResource(pool, kType), outline(pool), unfilledFigures(pool) {}

  // Calls `visit(figure)` in order until it fails.
  template <typename Visit>
  auto ForEachFigure(Visit visit) const {
    using Status = decltype(visit(XPSFigure{}));
    const PDIPath path = outline.path();
    unfilledFigures.pool().work().Charge(path.ops.size() * cost::kPathSegment);
    for (size_t op = 0, point = 0; op < path.ops.size();) {
      const size_t move = op++, start = point++;
      for (; op < path.ops.size() && path.ops[op].verb != PDIPathVerb::kMove; ++op) point += path.ops[op].pointCount();
      const PDIPath segments = {path.points.subspan(start + 1, point - start - 1),
                                path.ops.subspan(move + 1, op - move - 1)};
      const bool filled = !std::binary_search(unfilledFigures.begin(), unfilledFigures.end(), move);
      RETURN_IF_FAILED(visit(XPSFigure{path.points[start], segments, filled}));
    }
    return Status::kOk;
  }

  PDIOwnedPath outline;
  PoolVector<size_t> unfilledFigures;  // Where their moves stand among the outline's operations; ascending.
  PDIFillRule fillRule = PDIFillRule::kEvenOdd;
  Ref<XPSMtrix> transform;  // Of the figures alone: neither the pen nor the brushes follow it.
};

// Adds figures to the engine's current path through the current matrix.
class XPSFigureWriter {
 public:
  // With `snap`, for SnapsToDevicePixels, every point moves half a pixel.
  XPSFigureWriter(PDIContext& context, bool snap) : context_(context), snap_(snap) {}

  // Whether a line or curve that starts at `from` is too short to have a direction.
  static bool IsDegenerate(PDIPoint from, const PDIPathSegment& segment);

  PDIError MoveTo(PDIPoint point) const;
  PDIError LineTo(PDIPoint point) const;
  PDIError Add(const PDIPathSegment& segment) const;

  // The whole figure, less its degenerate segments.
  PDIError XPSFigureAppend(const XPSFigure& figure) const;

 private:
  PDIContext& context_;
  bool snap_;
};

// Whether the figure that the current path ends with has a line or a curve.
bool XPSPathHasSegments(const PDIContext& context);

enum class XPSFigureChoice { kAll, kFilled };

// Replaces the current path by the geometry under its transform; by nothing where that makes the matrix singular.
XPSErrorCode XPSGeometryToPath(XPSJob& job, const XPSGeometry& geometry, XPSFigureChoice choice, bool snap);

// Narrows the clip to the area that a fill of the geometry would cover.
XPSErrorCode XPSPathFigureDraw(XPSJob& job, const XPSGeometry& geometry);

}  // namespace inkcount
