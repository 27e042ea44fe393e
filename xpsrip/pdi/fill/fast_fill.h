// The fill for small outlines such as glyphs: nonzero rule, pixel centres, and dropout control, so that a stem thinner
// than a pixel keeps one. It works in 18.14 fixed point and knows no clip path.
#pragma once

#include "xpsrip/base/function_ref.h"
#include "xpsrip/pdi/path/vertex_list.h"
#include "xpsrip/pdi/scan/span.h"

namespace inkcount {

// Hands the spans within `window` to the sink, row by row. kOutOfRange, with nothing drawn, when the polygon does not
// fit the fixed point.
PDIError PDIFastFill(PMPool& pool, const PDIVertexList& polygon, const PixelBox& window,
                     FunctionRef<PDIError(int32_t y, PDISpan span)> sink);

}  // namespace inkcount
