// The parser's arena. Its free room is poisoned for AddressSanitizer, which so sees a text used after its element.
#include "xpsrip/xps/markup/arena.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>

namespace inkcount {
namespace {

constexpr size_t kChunkSize = 8192;

void Poison([[maybe_unused]] std::span<char> room) { ASAN_POISON_MEMORY_REGION(room.data(), room.size()); }

}  // namespace

// Only the top chunk is tried. With 8000 bytes used of 8192, a request for 400 moves to the next
// chunk, and the 192 left over stay unused until a release goes back below them.
void* XPSParseArena::Allocate(size_t size) {
  const size_t room = AlignUp(size, kPMAlignment);
  Mark at = top_;
  if (at.used > 0 && room > chunks_[at.chunk].size() - at.used) at = {at.chunk + 1, 0};
  if (at.chunk == chunks_.size() && !chunks_.Push(PoolVector<char>(chunks_.pool()))) return nullptr;

  PoolVector<char>& chunk = chunks_[at.chunk];
  if (chunk.size() < room) {
    // Nothing in this chunk is in use: it is either new or was kept from earlier and is too small.
    chunk.reset();
    if (!chunk.ResizeUninitialized(std::max(room, kChunkSize))) return nullptr;
    Poison(chunk.span());
  }
  top_ = {at.chunk, at.used + room};
  // Opens only the size asked for; the rest of the rounded room stays poisoned.
  ASAN_UNPOISON_MEMORY_REGION(chunk.data() + at.used, size);
  return chunk.data() + at.used;
}

void XPSParseArena::Release(Mark mark) {
  if (chunks_.empty()) return;
  for (size_t chunk = mark.chunk; chunk <= top_.chunk; ++chunk) {
    Poison(chunks_[chunk].span().subspan(chunk == mark.chunk ? mark.used : 0));
  }
  top_ = mark;
}

}  // namespace inkcount
