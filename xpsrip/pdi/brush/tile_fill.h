// How an image or visual brush covers the clip: with one tile, tile by tile, through a pattern cell that the target
// repeats, or with the tile's average colour.
#pragma once

#include "xpsrip/pdi/brush/brush_fill.h"

namespace inkcount {

// Paints all that the clip lets through. The caller puts matrix, path, clip and alpha back.
PDIError PDITileFill(PDIContext& context, PDITileBrush& brush, RMInfo* colorContext, PDIPatternUse patternUse);

}  // namespace inkcount
