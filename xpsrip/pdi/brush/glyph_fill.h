// Painting glyphs with a brush: one at a time, or a whole run as one shape, so that translucent glyphs do not darken
// each other where they overlap.
#pragma once

#include <cstdint>

#include "xpsrip/pdi/brush/brush.h"
#include "xpsrip/pdi/font/glyph.h"
#include "xpsrip/pdi/state/context.h"

namespace inkcount {

// Paints one glyph with its origin on the device pixel (x, y). The graphics state is as before afterwards.
PDIError PDIBrushGlyphFill(PDIContext& context, PDIBrush& brush, int32_t x, int32_t y, const FRSGlyph& glyph,
                           RMInfo* colorContext);

// A run goes into a shape collector, which the caller makes the target (PDIDeviceGuard, PDIsetdevice), fills with
// PDIGlyphFill and then asks for its DLShapeClipQuery. Null without memory.
Ref<DLRenderer> PDIBrushShapeCreate(PDIContext& context);

// Paints one glyph in the current colour.
PDIError PDIGlyphFill(PDIContext& context, int32_t x, int32_t y, const FRSGlyph& glyph);

// Fills that shape on the real target, as one object that takes the constant alpha as a whole. A null shape is empty.
PDIError PDIBrushShapeFill(PDIContext& context, PDIBrush& brush, Ref<DLClip> shape, RMInfo* colorContext,
                           Ref<DLColorSpace> blendSpace, bool knockout = false);

}  // namespace inkcount
