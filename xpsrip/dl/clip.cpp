#include "xpsrip/dl/clip.h"

#include <utility>

#include "xpsrip/base/checked.h"

namespace inkcount {
namespace {

// The word of a device row that holds column x.
int32_t WordOf(int32_t x) { return FloorDiv(x, kDLWordBits); }

// The mask words that a row of the box touches.
int32_t WordsAcross(const PixelBox& box) { return WordOf(box.x1) - WordOf(box.x0) + 1; }

}  // namespace

// Unwinds the chain in a loop: a document decides how long it is, and recursion could exhaust the stack.
DLClip::~DLClip() {
  while (parent_ && parent_->refCount() == 1) parent_ = std::move(parent_->parent_);
}

DLStatus DLClip::AllocateMask(PMPool& pool) {
  if (box_.empty() || parent_) return DLStatus::kBadArgument;
  mask_ = nullptr;
  rowWords_ = WordsAcross(box_);
  if (!storage_.AllocateZeroed(pool, SizeProduct(rowWords_, int64_t{box_.y1} - box_.y0 + 1))) {
    return DLStatus::kOutOfMemory;
  }
  mask_ = storage_.data();
  return DLStatus::kOk;
}

DLPixmap DLClip::maskPixmap() {
  DLPixmap pixmap;
  pixmap.SetBox(DLWholeWords(box_));
  pixmap.colorFormat = ColorFormat::kK1;
  pixmap.AddPlane({pixmap.width, pixmap.height, static_cast<int32_t>(rowWords_ * sizeof(uint32_t)), DLPlaneId::kBlack,
                   reinterpret_cast<uint8_t*>(mask_)});
  return pixmap;
}

void DLClip::DLClipLinkParent(Ref<DLClip> parent) {
  if (!parent || parent_ || parent.get() == this) return;
  const PixelBox common = box_.Intersect(parent->box_);
  if (common.empty()) {
    box_ = {};
    mask_ = nullptr;
    storage_.reset();
  } else if (mask_) {
    MoveBox(common);
    if (parent->mask_) IntersectMask(*parent);
  } else {
    box_ = parent->box_;
    mask_ = parent->mask_;
    rowWords_ = parent->rowWords_;
    MoveBox(common);
  }
  depth_ = parent->depth_ + 1;
  parent_ = std::move(parent);
}

// Shrinks the box; the mask's bits stay where they are.
void DLClip::MoveBox(const PixelBox& inner) {
  if (mask_) mask_ += (ptrdiff_t{inner.y0} - box_.y0) * rowWords_ + (WordOf(inner.x0) - WordOf(box_.x0));
  box_ = inner;
}

void DLClip::IntersectMask(const DLClip& other) {
  const int32_t words = WordsAcross(box_);
  const uint32_t* theirs = other.maskRow(box_.y0) + (WordOf(box_.x0) - WordOf(other.box_.x0));
  for (ptrdiff_t row = 0; row < box_.height(); ++row) {
    for (int32_t i = 0; i < words; ++i) mask_[row * rowWords_ + i] &= theirs[row * other.rowWords_ + i];
  }
}

Ref<DLClip> DLClipCreate(PMPool& pool, const PixelBox& box) { return MakeRef<DLClip>(pool, box); }

Ref<DLClip> DLClipCreateMasked(PMPool& pool, const PixelBox& box) {
  Ref<DLClip> clip = DLClipCreate(pool, box);
  return clip && !Failed(clip->AllocateMask(pool)) ? clip : nullptr;
}

}  // namespace inkcount
