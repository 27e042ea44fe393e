// Clips: a box with an optional 1-bit mask, chained to the clips pushed before it.
#pragma once

#include <cstdint>

#include "xpsrip/base/box.h"
#include "xpsrip/dl/pixmap.h"
#include "xpsrip/dl/status.h"
#include "xpsrip/pm/buffer.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

// Once linked, box and mask are the intersection of the whole chain, so a renderer need only look at its top clip.
class DLClip final : public RefCounted {
 public:
  explicit DLClip(const PixelBox& box) : box_(box) {}
  ~DLClip() override;

  const PixelBox& box() const { return box_; }
  DLClip* parent() const { return parent_.get(); }
  const Ref<DLClip>& parentRef() const { return parent_; }
  // The number of clips in the chain, this one included.
  int depth() const { return depth_; }

  bool hasMask() const { return mask_ != nullptr; }
  // The device column of the top bit of every mask row's first word.
  int32_t maskX() const { return DLWholeWords(box_).x0; }
  // The mask row of device row y, which lies in the box. A set bit lets its pixel through; bits outside the box mean
  // nothing.
  const uint32_t* maskRow(int32_t y) const { return mask_ + (ptrdiff_t{y} - box_.y0) * rowWords_; }

  // Gives a clip that is not linked yet a mask of its own, all zero.
  DLStatus AllocateMask(PMPool& pool);
  // That mask as a 1-bit black pixel map, for its maker to paint: the box widened to whole words.
  DLPixmap maskPixmap();
  std::span<uint32_t> maskWords() { return {storage_.data(), storage_.size()}; }

  // Intersects the clip with the parent and holds on to it. A clip is linked once; later calls, a null parent and
  // the clip itself change nothing.
  void DLClipLinkParent(Ref<DLClip> parent);

 private:
  void MoveBox(const PixelBox& inner);
  void IntersectMask(const DLClip& other);

  PixelBox box_;
  Ref<DLClip> parent_;
  int depth_ = 1;
  uint32_t* mask_ = nullptr;  // Points into storage_, or into the mask of an ancestor.
  ptrdiff_t rowWords_ = 0;
  PoolBuffer<uint32_t> storage_;
};

// A plain rectangle; null without memory.
Ref<DLClip> DLClipCreate(PMPool& pool, const PixelBox& box);
// A clip with a mask of zeros over the box, which must not be empty; null without memory.
Ref<DLClip> DLClipCreateMasked(PMPool& pool, const PixelBox& box);

}  // namespace inkcount
