// The drawing is replayed into an alpha-only group.
#include "xpsrip/dl/soft_mask.h"

#include <utility>

#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/replay.h"

namespace inkcount {

Ref<DLImage> DLSoftMaskFromDrawing(PMPool& pool, Ref<DLRecorder> drawing, const PixelBox& box) {
  Ref<DLImage> mask = MakeRef<DLImage>(pool);
  if (!mask) return nullptr;
  mask->pixmap.SetBox(box);
  // The plain pointer is taken before the move empties `drawing`; `backing` then holds the
  // reference that keeps it valid.
  mask->drawing = drawing.get();
  mask->backing = std::move(drawing);
  return mask;
}

DLStatus DLSoftMaskRealize(DLContext& context, Ref<DLImage>& mask, const PixelBox& window) {
  if (!mask->drawing) return DLStatus::kOk;
  Ref<DLImage> part = MakeRef<DLImage>(context.pool);
  if (!part) return DLStatus::kOutOfMemory;
  const PixelBox box = mask->pixmap.box().Intersect(window);
  part->pixmap.colorFormat = ColorFormat::kGray8;
  // The plane is described even when the window misses the mask: the result is then an image
  // without pixels, and still a success.
  part->pixmap.AddPlane({box.width(), box.height(), box.width(), DLPlaneId::kAlpha});
  if (!box.empty()) {
    part->pixmap.SetBox(box);
    RETURN_IF_FAILED(part->pixmap.Allocate(context.pool));
    const Ref<DLRenderer> group = DLXRenderCreate(context, part->pixmap, nullptr);
    if (!group) return DLStatus::kOutOfMemory;
    RETURN_IF_FAILED(DLReplay(*mask->drawing, *group));
  }
  // Reached only once the replay has succeeded, so after any earlier return the caller's mask is
  // still the drawing.
  mask = std::move(part);
  return DLStatus::kOk;
}

}  // namespace inkcount
