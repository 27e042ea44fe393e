// The abbreviated geometry syntax ("F1 M 0,0 L 10,0 10,10 Z"), and the point lists that it shares with the segment
// elements. Both build on the engine's current path, untransformed, as a scratch area.
#pragma once

#include <string_view>

#include "xpsrip/xps/page/geometry/geometry.h"

namespace inkcount {

enum class XPSSegmentKind { kLine, kCubic, kQuadratic };

// Adds the segments of a Points attribute to the current path; points that do not make up a whole curve are left over.
// kInvalidValue for a list without a single segment, kPdiError for what the engine refuses. Reports nothing.
XPSErrorCode XPSSegmentsAppend(PDIContext& context, XPSSegmentKind kind, std::string_view points);

// Moves the current path into the geometry.
XPSErrorCode XPSGeometryTakePath(PDIContext& context, XPSGeometry& geometry);

// Sets the outline and the fill rule of `geometry`. A blank text is a geometry without figures; any other must begin
// with F, M or m (kInvalidTag). Reports nothing.
XPSErrorCode XPSAbbrGeometryToPath(PDIContext& context, std::string_view text, XPSGeometry& geometry);

}  // namespace inkcount
