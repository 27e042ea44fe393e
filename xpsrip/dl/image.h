// Images and soft masks: sample planes stretched over a device rectangle.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "xpsrip/dl/pixmap.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

class DLRecorder;

// A recorded image is read when its bands are rendered, so its planes must last as long as it does: the pixel map
// owns them, or `backing` does. Its maker leaves it alone once it has been handed to a target.
class DLImage final : public RefCounted {
 public:
  DLImage() = default;
  explicit DLImage(DLOwnedPixmap planes) : pixmap(std::move(planes)) {}

  // The box is the destination. The sample planes, which are never larger than that, come first; then, where
  // present, a 1-bit mask plane (which is never turned) and last an alpha plane.
  DLOwnedPixmap pixmap;
  Ref<RefCounted> backing;
  // In place of the planes of a soft mask (see soft_mask.h); `backing` holds it.
  const DLRecorder* drawing = nullptr;
  int quarterTurns = 0;    // 0 to 3, between samples and device; see DLImageStepSetup.
  bool neutral = false;    // A stencil or a 1-bit image: it brings no colour of its own.
  bool direct = false;     // Unconverted source samples, which the target scales.
  bool readyTags = false;  // The first plane is a band's finished tag plane.
};

// Takes over the planes and places them at (x, y), each raised to 0 when negative. Null without memory.
Ref<DLImage> DLImageFromPixmap(DLOwnedPixmap pixmap, int32_t x, int32_t y, PMPool& pool);

// An image that shares the planes of another and keeps it alive, for changing its description. Null without memory.
Ref<DLImage> DLImageView(Ref<DLImage> image, PMPool& pool);

// Walks the samples along one device axis: destination pixel d shows sample floor(d * decrement / period).
struct DLAxisStepper {
  ptrdiff_t step = 0;  // To the next sample, in bytes; in bits for a mask plane.
  int32_t accumulator = 1;
  int32_t period = 1;     // Destination pixels.
  int32_t decrement = 1;  // Samples.

  // Every pixel shows the next sample.
  bool oneToOne() const { return decrement >= period; }

  // Moves on by one destination pixel; true when that pixel shows the next sample.
  bool Advance() {
    accumulator -= decrement;
    if (accumulator > 0) return false;
    accumulator = std::max(accumulator + period, 1);
    return true;
  }
};

struct DLImageSteps {
  ptrdiff_t offset = 0;  // Of the first sample from the plane's data, in the unit of the steps.
  DLAxisStepper x;
  DLAxisStepper y;
  bool started = false;

  // Called before each destination row; true when that is the first, or shows other samples than the row above.
  bool NextRow() {
    if (!std::exchange(started, true)) return true;
    if (!y.Advance()) return false;
    offset += y.step;
    return true;
  }
};

// The walk over one plane from the pixel (dx, dy) of the image's rectangle on. The plane and the rectangle are not
// empty.
DLImageSteps DLImageStepSetup(const DLImage& image, const DLPixmapPlane& plane, int32_t dx, int32_t dy);

// The soft mask of DLSetSoftMask: no image, one image, or one piece for each band. An image's first plane holds one
// alpha byte for each pixel of its rectangle. A target copies the references that it keeps; renderers get one at most.
using DLSoftMaskList = std::span<const Ref<DLImage>>;

// The list of one image, or the empty list for a null image.
inline DLSoftMaskList DLSoftMaskListOf(const Ref<DLImage>& image) { return {&image, image ? size_t{1} : 0}; }

// The piece that covers a band, or null. A list of one image covers every band.
const Ref<DLImage>* DLMaskListFind(DLSoftMaskList masks, int32_t bandIndex, int32_t bandHeight);

}  // namespace inkcount
