// Where drawing targets come from. Every factory gives null when memory runs out or no variant fits.
#pragma once

#include <cstdint>

#include "xpsrip/dl/pixmap_reach.h"
#include "xpsrip/dl/renderer.h"

namespace inkcount {

// The band renderer, or the tag renderer, of the map's format. It copies the description and paints the planes in
// place; they must outlive it. Creating it changes no pixel. Given a reach, which must outlive it too, it erases only
// there (and with kAll fills rectangles only there), and leaves pixels that nothing reads as they are.
Ref<DLRenderer> DLRenderCreate(DLContext& context, const DLPixmap& pixmap, const DLReach* reach = nullptr,
                               DLReachUse use = DLReachUse::kErase);

// A 1-bit renderer over the caller's bitmap, whose rows are whole words. The bitmap is cleared, and every pixel
// painted afterwards becomes 1.
Ref<DLRenderer> DLRenderMaskCreate(DLContext& context, int32_t x, int32_t y, int32_t width, int32_t height,
                                   uint32_t* bits);

// When a top-level group clears its planes: at once, or, for a caller that reads them only once the group is finished
// or copied out, only as far as its marks need them until then.
enum class DLXClearing : uint8_t { kAtOnce, kWhenRead };

// Whether each mark of a top-level group replaces what the group holds under it, rather than being composited over it.
enum class DLXKnockout : uint8_t { kNo, kYes };

// A top-level transparency group in the blend space over the planes of a group pixel map, which it clears as asked and
// which must outlive it. Without a space it keeps alpha alone.
Ref<DLRenderer> DLXRenderCreate(DLContext& context, const DLPixmap& pixmap, Ref<DLColorSpace> blendSpace,
                                DLXKnockout knockout = DLXKnockout::kNo, DLXClearing clearing = DLXClearing::kAtOnce);

struct DLPageSetup {
  ColorFormat colorFormat = ColorFormat::kRGB8i32;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bandHeight = kDLDefaultBandHeight;
  Ref<DLColorSpace> deviceSpace;   // Of the band rasters.
  Ref<DLColorSpace> initialSpace;  // Of the colours, until another is set.
  Ref<DLColorSpace> blendSpace;    // A page without one has no transparency and takes device colours.
  bool earlyRender = true;         // Render a band as soon as its list outgrows its raster.
};

// The banded page. Its DLCopyOut takes any rectangle of the page whose x is a multiple of 32, as often as asked: in
// the page's format (any of its planes), as object tags, or a black page of 1 or 8 bits as 32-bit RGB. DLMarksQuery
// tells which rectangles are worth asking for. The first failure while drawing is also the answer of DLFinish and of
// every DLCopyOut.
Ref<DLRenderer> DLPageCreate(DLContext& context, DLPageSetup setup);

// Draws nothing.
Ref<DLRenderer> DLNullCreate(DLContext& context, ColorFormat format);

// Swallows the content of a group that is not to be drawn. It is opened as the parent's group, and its outermost
// DLEndGroup gives the parent back.
DLRenderer* DLNullGroupCreate(DLRenderer& parent, ColorFormat format);

// Records into the cell's list, wrapping fills round the cell's edges. `format` is none while transparency is on.
Ref<DLRenderer> DLPatternCreate(DLContext& context, ColorFormat format, Ref<DLPatternCell> cell,
                                bool colorsAllowed = true);

enum class DLShapeMode { kBoxOnly, kBoxAndClip };

// Collects marks and answers DLShapeBoxQuery and DLShapeClipQuery about them.
Ref<DLRenderer> DLShapeCreate(DLContext& context, ColorFormat format, DLShapeMode mode);

}  // namespace inkcount
