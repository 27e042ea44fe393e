#include "xpsrip/dl/mask.h"

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/pixmap.h"

namespace inkcount {

DLStatus DLMask::Produce(PMPool& pool, PoolBuffer<uint32_t>& scratch, const uint32_t*& bits) const {
  const size_t words = SizeProduct(rowWords(), height);
  if (!scratch.EnsureSize(pool, words)) return DLStatus::kOutOfMemory;
  bits = scratch.data();
  return producer(*this, scratch.span().first(words)) ? DLStatus::kOk : DLStatus::kProducerFailed;
}

Ref<DLMask> DLMaskCreate(PMPool& pool, int32_t width, int32_t height) {
  if (width < 0 || height < 0) return nullptr;
  Ref<DLMask> mask = MakeRef<DLMask>(pool);
  if (!mask) return nullptr;
  mask->width = width;
  mask->height = height;
  mask->rowBytes = DLRowBytes(ColorFormat::kK1, width);
  if (!mask->storage.AllocateZeroed(pool, SizeProduct(mask->rowWords(), height))) return nullptr;
  mask->data = mask->storage.data();
  return mask;
}

}  // namespace inkcount
