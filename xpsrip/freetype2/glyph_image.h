// Turns an outline that FreeType has loaded into the image of a rendered glyph.
#pragma once

#include "xpsrip/freetype2/library.h"
#include "xpsrip/pdi/font/socket.h"

namespace inkcount {

// Sets the kind, box and data of an empty `glyph`: a bitmap, or an outline where the bitmap would be too large to keep.
FRSStatus FT2XPSGlyphImage(PMPool& pool, FT_GlyphSlot slot, FRSGlyph& glyph);

// Whether a TrueType face files no outline at all for the glyph, as for a space: its two entries in the location
// table are equal, so it has neither points nor a program of its own. False wherever that cannot be told for sure.
bool FT2XPSGlyphHasNoOutline(FT_Face face, FT_UInt index);

}  // namespace inkcount
