// From alpha planes to 1-bit coverage.
#pragma once

#include "xpsrip/base/box.h"
#include "xpsrip/dl/clip.h"
#include "xpsrip/dl/context.h"
#include "xpsrip/dl/image.h"
#include "xpsrip/dl/object_kind.h"
#include "xpsrip/dl/pixmap.h"

namespace inkcount {

enum class DLAlphaTest { kQuick, kFull };

// kPartialAlpha when a value lies strictly between 0 and 255, else kOk: a hard mask. The full test also tells
// kAllZero and kAllOnes apart from that.
DLStatus DLAlphaClassify(DLContext& context, const DLPixmapPlane& alpha, DLAlphaTest test);

// Sets the pixels of a one-plane 1-bit map on which the image's alpha, its last plane, is not 0, and clears the rest.
DLStatus DLImageRenderMask(DLContext& context, const DLImage& image, const DLPixmap& target);

// A mask plane of the pixels within `box` that the image paints at all: alpha is not 0 and its own mask, if any, is
// set.
DLStatus DLImageCoverage(DLContext& context, const DLImage& image, const PixelBox& box, PoolBuffer<uint8_t>& bits,
                         DLPixmapPlane& plane);

// Tags every pixel whose alpha lies strictly between 0 and 255. The plane has the size of the tag map.
DLStatus DLTagPlaneFromAlpha(DLContext& context, const DLPixmapPlane& alpha, const DLPixmap& tags, DLObjectKind kind);

// A clip of the alpha that is not 0 within `window`, its box widened to whole words; kEmptyClip when the image lies
// outside.
DLStatus DLClipFromImage(DLContext& context, const DLImage& image, const PixelBox& window, Ref<DLClip>& clip);

}  // namespace inkcount
