// Screening of rows into the word grid of a band.
#include "xpsrip/dl/band/halftoner.h"

#include <utility>

#include "xpsrip/base/checked.h"

namespace inkcount {

DLStatus DLHalftoner::SetScreen(Ref<DLScreen> screen) {
  cache_ = screen ? screen->GetCache(bits_, /*invert=*/true) : nullptr;
  const bool failed = screen && !cache_;
  // The outcome is settled before this line because the move empties `screen`. The screen and its
  // cache pointer change together, so cache_ does not outlive its owner; a null screen clears both
  // and succeeds.
  screen_ = failed ? nullptr : std::move(screen);
  return failed ? DLStatus::kOutOfMemory : DLStatus::kOk;
}

void DLHalftoner::Pack(const uint8_t* values, DLWordSpan span, uint32_t* to) const {
  if (cache_) {
    to[0] = 0;
    cache_->Span(values, to, span.x, span.y, span.words * pixelsPerWord());
    return Align(span, to);
  }
  for (int i = 0; i < span.words; ++i) {
    uint32_t word = 0;
    for (int filled = 0; filled < 32; filled += bits_) word = word << bits_ | *values++ >> (8 - bits_);
    to[i] = word;
  }
}

void DLHalftoner::PackRamp(int32_t start, int32_t increment, DLWordSpan span, uint32_t* to) const {
  to[0] = 0;
  cache_->ShadeSpan(to, span.x, span.y, span.words * pixelsPerWord(), start, increment);
  Align(span, to);
}

// At 1 bit and x = 35 the shift is 3, so each word becomes its own low 29 bits followed by the top
// 3 of the next. Going upwards reads words[i + 1] before it is overwritten. A shift of 0 must
// return early, since shifting by 32 is undefined.
void DLHalftoner::Align(DLWordSpan span, uint32_t* words) const {
  const int shift = FloorMod(span.x, pixelsPerWord()) * bits_;
  if (shift == 0) return;
  for (int i = 0; i < span.words; ++i) words[i] = words[i] << shift | words[i + 1] >> (32 - shift);
}

}  // namespace inkcount
