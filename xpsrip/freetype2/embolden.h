// The bold simulation. It is thinner than FreeType's own (1/50 em against 1/24), and it grows a glyph about its origin
// rather than to the upper right.
#pragma once

#include "xpsrip/freetype2/library.h"

namespace inkcount {

// Thickens the outline or bitmap in `slot` and widens its metrics to match. Other glyph formats are left alone.
void FT2XPSGlyphSlotEmbolden(FT_GlyphSlot slot);

// Thickens the stems of `outline`, a glyph of `face`, by `strength` (26.6 pixels).
FT_Error FT2XPSOutlineEmbolden(FT_Outline* outline, FT_Pos strength, FT_Face face);

}  // namespace inkcount
