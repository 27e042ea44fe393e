// Painting glyphs with a brush: one at a time, or a whole run as one shape, so that translucent glyphs do not darken
// each other where they overlap.
#pragma once

#include <cstdint>

#include "xpsrip/pdi/brush/brush.h"
#include "xpsrip/pdi/font/glyph.h"
#include "xpsrip/pdi/font/glyph_paint.h"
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

// PDIGlyphFill for each glyph of a run, between which neither the clip nor the darkening changes. Nearly every glyph
// lies wholly inside the clip, which is found for the run at once; such a glyph goes straight to the target.
class PDIGlyphRunFill {
 public:
  explicit PDIGlyphRunFill(PDIContext& context) : context_(context), unclipped_(FontUnclippedWindow(context)) {}

  PDIError Fill(int32_t x, int32_t y, const FRSGlyph& glyph) const;

 private:
  PDIContext& context_;
  const PixelBox unclipped_;
};

// Fills that shape on the real target, as one object that takes the constant alpha as a whole. A null shape is empty.
PDIError PDIBrushShapeFill(PDIContext& context, PDIBrush& brush, Ref<DLClip> shape, RMInfo* colorContext,
                           Ref<DLColorSpace> blendSpace, bool knockout = false);

}  // namespace inkcount
