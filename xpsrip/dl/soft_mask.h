// Soft masks that are kept as a drawing and turned into alpha only where marks meet them.
//
// A canvas is masked before its content is known, so its mask may cover the whole page: 33 MB of alpha for what is
// often a small picture, and kept until the page ends.
#pragma once

#include "xpsrip/dl/image.h"
#include "xpsrip/dl/recorder.h"

namespace inkcount {

// The alpha that the list draws within the box, which is not empty. Null without memory.
Ref<DLImage> DLSoftMaskFromDrawing(PMPool& pool, Ref<DLRecorder> drawing, const PixelBox& box);

// Whoever reads a soft mask's plane calls this first. A mask that is a drawing is replaced by the pixels of its part
// within `window`; any other stays.
DLStatus DLSoftMaskRealize(DLContext& context, Ref<DLImage>& mask, const PixelBox& window);

}  // namespace inkcount
