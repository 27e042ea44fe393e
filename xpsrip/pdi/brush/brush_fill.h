// Filling with a brush of any kind.
#pragma once

#include "xpsrip/pdi/brush/brush.h"
#include "xpsrip/pdi/state/context.h"

namespace inkcount {

// Whether small tiles may be recorded once and repeated by the target. That does not pay for an area as small as a
// glyph.
enum class PDIPatternUse { kAllowed, kNever };

// Fills the current path. Matrix, clip and constant alpha are as before afterwards, also after a failure; the path may
// have been emptied. A failing callback gives kBrushCallbackFailed, but for kTransparencyDisabled from a repeated tile
// and kBrushOutOfMemory from a flat colour.
PDIError PDIBrushFill(PDIContext& context, PDIBrush& brush, PDIFillRule rule, RMInfo* colorContext,
                      PDIPatternUse patternUse = PDIPatternUse::kAllowed);

// Fills a box of device pixels instead, and leaves the path alone.
PDIError PDIBrushFillBox(PDIContext& context, PDIBrush& brush, const PixelBox& pixels, RMInfo* colorContext,
                         PDIPatternUse patternUse = PDIPatternUse::kAllowed);

}  // namespace inkcount
