/*
 * Keeps each distinct URI once in a single character array and names it by the offset of its first
 * character. Intern searches before it appends, so offsets already given out stay valid as the
 * array grows.
 */
#include "xpsrip/xps/page/color/uri_pool.h"

#include "xpsrip/base/ascii.h"

namespace inkcount {

XPSErrorCode XPSURIPool::Intern(std::string_view text, int32_t& offset) {
  constexpr size_t kChunkBytes = 4096;
  offset = Find(text);
  if (text.empty() || offset != kNone) return XPSErrorCode::kOk;

  const size_t used = texts_.size();
  const size_t needed = used + text.size() + 1;
  // Offsets must fit an int32_t. Space is reserved in steps of 4096 bytes, so most additions need
  // no new block.
  if (needed > INT32_MAX || !texts_.Reserve(AlignUp(needed, kChunkBytes)) || !texts_.Resize(needed)) {
    return XPSErrorCode::kOutOfMemory;
  }
  text.copy(&texts_[used], text.size());
  offset = static_cast<int32_t>(used);
  return XPSErrorCode::kOk;
}

int32_t XPSURIPool::Find(std::string_view text) const {
  for (size_t offset = 0; offset < texts_.size();) {
    const std::string_view known = &texts_[offset];
    if (EqualsIgnoringCase(known, text)) return static_cast<int32_t>(offset);
    offset += known.size() + 1;
  }
  return kNone;
}

const char* XPSURIPool::Get(int32_t offset) const { return ToSize(offset) < texts_.size() ? &texts_[offset] : nullptr; }

}  // namespace inkcount
