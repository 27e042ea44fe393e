// From alpha planes to 1-bit coverage.
#pragma once

#include "xpsrip/base/box.h"
#include "xpsrip/dl/clip.h"
#include "xpsrip/dl/context.h"
#include "xpsrip/dl/image.h"
#include "xpsrip/dl/pixmap.h"

namespace inkcount {

enum class DLAlphaTest { kQuick, kFull };

// kPartialAlpha when a value lies strictly between 0 and 255, else kOk: a hard mask. The full test also tells
// kAllZero and kAllOnes apart from that.
DLStatus DLAlphaClassify(DLContext& context, const DLPixmapPlane& alpha, DLAlphaTest test);

// Sets the pixels of a one-plane 1-bit map on which the image's alpha, its last plane, is not 0, and clears the rest.
DLStatus DLImageRenderMask(DLContext& context, const DLImage& image, const DLPixmap& target);

// A clip of those pixels within `window`, its box widened to whole words; kEmptyClip when the image lies outside.
DLStatus DLClipFromImage(DLContext& context, const DLImage& image, const PixelBox& window, Ref<DLClip>& clip);

}  // namespace inkcount
