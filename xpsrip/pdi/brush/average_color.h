// The colour of a tile seen from afar.
#pragma once

#include "xpsrip/ccm/color_spec.h"
#include "xpsrip/pdi/brush/brush.h"

namespace inkcount {

// Draws the tile, which is not empty, at a few pixels in the blend space and averages them. Mid gray when the client
// names no blend space. While transparency is off the result is opaque: it includes the paper that shows through.
PDIError PDIBrushAverageColor(PDIContext& context, PDITileBrush& brush, RMInfo* colorContext, RMColorSpec& color);

}  // namespace inkcount
