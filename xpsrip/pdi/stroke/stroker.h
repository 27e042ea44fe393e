// Strokes a path into polygons whose union, under the nonzero rule, is the stroked line.
#pragma once

#include <optional>

#include "xpsrip/pdi/stroke/pen.h"
#include "xpsrip/pdi/stroke/polygon_builder.h"

namespace inkcount {

// Kept from one stroke to the next.
struct PDIStrokeBuffers {
  explicit PDIStrokeBuffers(PMPool& pool)
      : vertices(pool, PMFlag::kEngine), dash(pool, PMFlag::kEngine), polygon(pool, PMFlag::kEngine) {}

  PoolVector<PDIStrokeVertex> vertices;
  PoolVector<PDIStrokeVertex> dash;
  PoolVector<PDIPoint> polygon;
};

struct PDIStrokeOutput {
  PDIPolygonSink polygon;
  // For a caller that paints at once. It gets single upright segments as device boxes, in place of their polygons,
  // and long paths segment by segment, which keeps every polygon small.
  std::optional<FunctionRef<PDIError(const PDIBox&)>> rectangle = std::nullopt;
};

// kBadDimensions for a glyph outline.
PDIError PDIStrokeOutline(const PDIStrokeSetup& setup, const PDIPath& path, PDIStrokeBuffers& buffers,
                          const PDIStrokeOutput& output);

}  // namespace inkcount
