// Painting one rendered glyph with its origin on the device pixel (x, y).
#pragma once

#include <cstdint>

#include "xpsrip/pdi/error.h"
#include "xpsrip/pdi/font/glyph.h"

namespace inkcount {

struct PDIContext;

// Paints in the current colour under the current clip. Path, clip and flatness stay as they were.
PDIError FontPaintGlyph(PDIContext& context, int32_t x, int32_t y, const FRSGlyph& glyph);

// Replaces the current path by an outline glyph, to be filled by glyph.fillRule(), and sets the flatness to 1.
// kBadArgument for any other glyph.
PDIError FontGlyphToPath(PDIContext& context, int32_t x, int32_t y, const FRSGlyph& glyph);

}  // namespace inkcount
