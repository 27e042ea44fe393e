// Sets the glyphs of a run along its baseline and paints them with a brush.
#pragma once

#include "xpsrip/ccm/color_context.h"
#include "xpsrip/xps/page/brush/brush.h"
#include "xpsrip/xps/page/text/font_cache.h"
#include "xpsrip/xps/page/text/glyph_run.h"

namespace inkcount {

// Under the current matrix, clip, constant alpha and soft mask. The brush must have an engine brush.
XPSErrorCode XPSGlyphDraw(XPSJob& job, const XPSGlyphRun& run, XPSFontCacheEntry& font, XPSBrush& brush,
                          RMInfo& colorContext);

}  // namespace inkcount
