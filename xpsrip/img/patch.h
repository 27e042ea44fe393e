// The source pixels under one cell of an image that is sampled here: one that is rotated, skewed or reduced, or has
// both alpha and a clip. Such a page would take four bytes a device pixel, but a look at the patch often spares that.
//
// A flat plane is a single sample, which the target stretches over the cell. And of an enlarged image, the display list
// holds the patch in place of the cell's colours. They are sampled when their band is rendered, into memory that is in
// the cache, or never if the cell turns out to be transparent.
#pragma once

#include "xpsrip/dl/pixmap.h"
#include "xpsrip/img/image.h"

namespace inkcount {

struct IMGPatch {
  PixelBox source;  // The first row is one that has been stored.
  bool flatAlpha = false;
  bool flatColor = false;
  bool deferred = false;
};

// Spares nothing unless the cell is one of sampled pixels that stay as they are. `foldsMask` when the converter is to
// fold a mask that leaves out some of the cell's pixels into the alpha.
IMGPatch IMGPatchOf(const PDIImage& image, const IMGCell& cell, bool foldsMask);

// Gives the cell's colour plane a producer. The result must outlive the plane; it is null without memory.
Ref<RefCounted> IMGDeferColors(const PDIImage& image, const IMGCell& cell, const IMGPatch& patch, DLPixmapPlane& plane);

}  // namespace inkcount
