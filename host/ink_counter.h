// Turns pixels into printed dots.
#pragma once

#include <cstdint>

#include "host/count_mode.h"
#include "host/raster.h"

namespace inkcount {

struct InkCounters {
  // A dot weight has 16 fraction bits; where a pixel stands for 4, 16 or 64 dots, fewer of them are dropped.
  int fractionBits = 16;

  uint64_t cyan = 0;
  uint64_t magenta = 0;
  uint64_t yellow = 0;
  uint64_t black = 0;
};

// Adds the bitmap's dots to the counters, dropping less than one dot of each ink, and returns how many of its pixels
// are tagged and not white. Counts nothing in a mode that does not count or for pixels of another size.
uint64_t CountInkDots(CountMode mode, InkCounters& counters, const BitmapDesc& bitmap);

// The share of `inked` in `pixels`, in units of 1/65536.
int32_t Coverage(uint64_t inked, uint64_t pixels);

}  // namespace inkcount
