// Object kinds as paint, and soft masks as clips.
#include "xpsrip/dl/band/tag_renderer.h"

#include <algorithm>
#include <utility>

#include "xpsrip/ccm/device.h"

namespace inkcount {
namespace {

// What a soft mask that is not one 1-bit image is answered with: it cannot be made a clip.
constexpr DLStatus kUnusableSoftMask = DLStatus::kClipNotChild;

// Null means that memory ran out. A mask that misses the band gives a clip with an empty box
// instead, so that nothing is painted.
Ref<DLClip> ClipOfMask(PMPool& pool, const DLPixmap& mask, const PixelBox& band) {
  const DLPixmapPlane& plane = mask.plane[0];
  // The plane's own size limits the box too, so no row or column beyond its bits is read.
  const PixelBox box =
      band.Intersect(mask.box()).Intersect(PixelBox::FromSize(mask.x, mask.y, plane.width, plane.height));
  if (box.empty()) return DLClipCreate(pool, box);
  Ref<DLClip> clip = DLClipCreateMasked(pool, box);
  if (!clip) return nullptr;

  const DLPixmapPlane bits = clip->maskPixmap().plane[0];
  const DLRun run{box.x0 - clip->maskX(), box.x1 - clip->maskX()};
  for (int32_t row = 0; row < box.height(); ++row) {
    // The offset leads from a column of the clip's mask to one of the image. With the box at 100,
    // maskX() at 96 and the image at 90, the run starts at bit 4 and the offset is 6, so bit 10 is
    // read.
    DLRenderCopyBits({plane.wordRow(box.y0 - mask.y + row), (box.x0 - mask.x) - run.x0}, run, bits.wordRow(row));
  }
  return clip;
}

}  // namespace

DLPaintState DLRenderTX::paintState() const {
  DLPaintState state = DLRenderBand::paintState();
  if (state.rop != kRop3Destination) state.rop = kRop3Pattern;
  // The tag's word changes without a new plan, so the plan must not be reduced for a P of all
  // zeros or all ones.
  state.planeState = DLPlaneState::kMixed;
  // A white object leaves its tag as well.
  state.colorMarks = true;
  return state;
}

void DLRenderTX::PaintWith(DLObjectKind kind) {
  const uint32_t word = DLTagWord(DLTagForKind(kind));
  for (DLRenderPlane& plane : planes_) plane.color.SetWord(word);
  NoteSolidWord(word);
}

DLStatus DLRenderTX::DLSetObjectTag(DLObjectKind kind, uint8_t) {
  objectKind_ = kind;
  PaintWith(kind);
  return DLStatus::kOk;
}

DLStatus DLRenderTX::DLSetColorTransform(Ref<RMData> transform) {
  if (!transform) return DLStatus::kOk;
  RETURN_IF_FAILED(DLRenderBand::DLSetColorTransform(transform));
  return DLSetObjectTag(transform->objectClass(), 0);
}

DLStatus DLRenderTX::DLSetSoftMask(DLSoftMaskList masks, uint8_t) {
  if (masks.empty() || !masks[0]) {
    DropSoftMask();
    return DLStatus::kOk;
  }
  const DLPixmap& mask = masks[0]->pixmap;
  if (masks.size() != 1 || mask.colorFormat != ColorFormat::kK1 || mask.planeCount == 0) return kUnusableSoftMask;
  Ref<DLClip> clip = ClipOfMask(pool(), mask, band_);
  if (!clip) return DLStatus::kOutOfMemory;
  // The new clip comes into force before it is stored, because storing it releases the mask it
  // replaces, which may be the one in use. Under a real clip it is only stored.
  if (!clipTop()) UseClip(clip.get());
  softMasks_[groupLevel_] = std::move(clip);
  return DLStatus::kOk;
}

void DLRenderTX::DropSoftMask() {
  if (!softMasks_[groupLevel_]) return;
  // The clip in force may be the one about to be released, so it is replaced first.
  UseClip(clipTop());
  softMasks_[groupLevel_].reset();
}

DLRenderer* DLRenderTX::DLBeginGroup(const DLGroupParams&) {
  // softMasks_ has one entry more than the limit, so the deepest level still has its own.
  if (groupLevel_ == kDLMaxOpenGroups) return nullptr;
  ++groupLevel_;
  return this;
}

DLRenderer* DLRenderTX::DLEndGroup() {
  DropSoftMask();
  // An end without a begin stays at level 0, though it drops that level's mask.
  groupLevel_ = std::max(groupLevel_ - 1, 0);
  return this;
}

// An image brings a stored soft mask into force, and one that has a mask of its own uses it up.
DLStatus DLRenderTX::DLDrawImage(Ref<DLImage> image) {
  const DLPixmap& pixmap = image->pixmap;
  if (!plan_.paintsFills || pixmap.planeCount == 0) return DLStatus::kOk;
  if (image->readyTags) return CopyReadyTags(pixmap.plane[0]);

  if (!clip()) UseClip(softMasks_[groupLevel_].get());
  RETURN_IF_FAILED(DLRenderBand::DLDrawImage(image));
  // The mask is only taken out of force here. Its slot keeps it, and the next image finds it
  // there.
  if (pixmap.FindPlane(DLPlaneId::kMask)) UseClip(clipTop());
  return DLStatus::kOk;
}

DLStatus DLRenderTX::CopyReadyTags(DLPixmapPlane tags) {
  PoolBuffer<uint8_t> produced;
  // The plane is a copy that the producer may fill in, and `produced` has to outlive the copying
  // below.
  if (Failed(DLProducePlane(context(), tags, produced))) return DLStatus::kProducerFailed;
  if (!tags.data || planes_.empty()) return DLStatus::kBadArgument;
  const DLPixmapPlane& own = planes_[0].plane;
  // Position, clip and row length play no part, so ready tags must be laid out exactly as this
  // plane is.
  std::copy_n(tags.data, std::min(tags.size(), own.size()), own.data);
  return DLStatus::kOk;
}

DLStatus DLRenderTX::DLErase() {
  if (plan_.erases && clipBox_ == band_) {
    Flood(0);
    return DLStatus::kOk;
  }
  // Part of a band is erased by painting the tag for no object. The status is held until the
  // current kind's paint is back, so a failure does not leave the wrong tag in force.
  PaintWith(DLObjectKind::kNone);
  const DLStatus status = DLRenderBand::DLErase();
  PaintWith(objectKind_);
  return status;
}

DLStatus DLRenderTX::DLQuery(DLQueryRef query) {
  auto* kindQuery = query.As<DLObjectKindQuery>();
  if (!kindQuery) return DLRenderBand::DLQuery(query);
  kindQuery->value = objectKind_;
  return DLStatus::kOk;
}

}  // namespace inkcount
