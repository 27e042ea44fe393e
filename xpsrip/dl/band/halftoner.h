// Brings 8-bit values down to a plane of 1, 2 or 4 bits: through the plane's screen when it has one, else by their top
// bits.
#pragma once

#include <cstdint>

#include "xpsrip/dl/screen.h"
#include "xpsrip/dl/status.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

// Whole words of a row, placed on the device. The first need not begin at a multiple of the pixels in a word.
struct DLWordSpan {
  int32_t x;
  int32_t y;
  int words;
};

class DLHalftoner {
 public:
  explicit DLHalftoner(int bits) : bits_(bits) {}

  // A failure leaves the plane without a screen.
  DLStatus SetScreen(Ref<DLScreen> screen);

  int bits() const { return bits_; }
  int pixelsPerWord() const { return 32 / bits_; }
  const Ref<DLScreen>& screen() const { return screen_; }
  DLScreenLevelCache* cache() const { return cache_; }

  // Each writes the span's words to `to`, which needs room for one more.
  void Pack(const uint8_t* values, DLWordSpan span, uint32_t* to) const;
  // Only with a screen; the ramp is in 16.16 fixed point.
  void PackRamp(int32_t start, int32_t increment, DLWordSpan span, uint32_t* to) const;

  // Screens and tiles are laid out in words that begin at multiples of pixelsPerWord() on the device. This moves the
  // words that cover the span, one more than its own unless it is aligned, into the span's grid.
  void Align(DLWordSpan span, uint32_t* words) const;

 private:
  int bits_;
  Ref<DLScreen> screen_;
  DLScreenLevelCache* cache_ = nullptr;  // Belongs to the screen.
};

}  // namespace inkcount
