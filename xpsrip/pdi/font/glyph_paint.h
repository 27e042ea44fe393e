// Painting one rendered glyph with its origin on the device pixel (x, y).
#pragma once

#include <cstdint>

#include "xpsrip/pdi/error.h"
#include "xpsrip/pdi/font/glyph.h"

namespace inkcount {

struct PDIContext;

// Paints in the current colour under the current clip. Path, clip and flatness stay as they were.
PDIError FontPaintGlyph(PDIContext& context, int32_t x, int32_t y, const FRSGlyph& glyph);

// A bitmap glyph whose box lies within this box is wholly inside the current clip, and FontPaintGlyph hands its bitmap
// to the target as it is. Empty under a clip that is no rectangle and for darkened text, whose glyphs take the full
// test. The clip does not change between the glyphs of a run, so this is worked out once for the run.
PixelBox FontUnclippedWindow(const PDIContext& context);

// Replaces the current path by an outline glyph, to be filled by glyph.fillRule(), and sets the flatness to 1.
// kBadArgument for any other glyph.
PDIError FontGlyphToPath(PDIContext& context, int32_t x, int32_t y, const FRSGlyph& glyph);

}  // namespace inkcount
