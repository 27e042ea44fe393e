// Operators that paint the current path in the current colour under the current clip. Success empties the path; a
// failure keeps it.
#pragma once

#include <cstdint>

#include "xpsrip/pdi/state/context.h"

namespace inkcount {

struct PDIWorkspace;

PDIError PDIRfill(PDIContext& context, PDIFillRule rule = PDIFillRule::kNonZero);
inline PDIError PDIReofill(PDIContext& context) { return PDIRfill(context, PDIFillRule::kEvenOdd); }

// Strokes with the line style of the graphics state. kBadDimensions for a glyph outline.
PDIError PDIRstroke(PDIContext& context);

// Replaces the path by the outline of its stroke, to be filled by the nonzero rule. What cannot show through the
// current clip may be left out. A failure leaves the path empty.
PDIError PDIRstrokepath(PDIContext& context);

// Fills the workspace's polygon, in device space, under the current clip, as PDIRfill fills a path that has become
// that polygon. The path stays as it is.
PDIError PDIFillWorkPolygon(PDIContext& context, PDIWorkspace& work, PDIFillRule fillRule, PDIPixelRule pixelRule);
// The same for a polygon that is known to be a pixel rectangle (PDIVertexList::IsPixelRect) and to meet the clip's
// surroundings, as a gradient's upright band is found to be before it is filled.
PDIError PDIFillWorkPixelRect(PDIContext& context, PDIWorkspace& work, PDIFillRule fillRule, PDIPixelRule pixelRule);

// Paints what the clip lets through of one row's pixels x0 to x1, given in either order.
PDIError PDIRclipspanfill(PDIContext& context, int32_t x0, int32_t y, int32_t x1);

}  // namespace inkcount
