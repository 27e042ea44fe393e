// The pixels of a polygon of a few sides under a clip, found without the general scan converter: the bands of a
// gradient are thousands of such polygons, each as tall as the gradient, and the general scan costs ten times as much
// for each of their rows as stepping their sides does.
//
// The pixels are exactly those of PDIClipRegion::Scan, under the pixel-centre rule and the even-odd rule: each side is
// stepped as the scan converter steps it, in exact integer arithmetic on the same 24.8 coordinates.
#pragma once

#include <cstdint>

#include "xpsrip/pdi/clip/clip_region.h"
#include "xpsrip/pdi/path/vertex_list.h"
#include "xpsrip/pm/work_meter.h"

namespace inkcount {

// The most sides that PDIScanFewSides takes.
inline constexpr size_t kPDIFewSides = 8;

// Whether PDIScanFewSides takes the polygon: at most kPDIFewSides sides, none far outside any device.
bool PDIHasFewSides(const PDIVertexList& polygon);

// Hands the rows of the polygon's pixels that the clip lets through to the sink, from the top down. `scratch` holds
// spans meanwhile. kOutOfMemory also when the work meter runs out.
PDIError PDIScanFewSides(const PDIClipRegion& clip, const PDIVertexList& polygon, PMWorkMeter& work,
                         PoolVector<PDISpan>& scratch, PDIRowSink sink);

}  // namespace inkcount
