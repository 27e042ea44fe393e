// Turns pixels into printed dots.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/count_mode.h"
#include "host/raster.h"

namespace inkcount {

// The dot weights of the colours weighed lately, kept from band to band because patterns, tiles and enlarged images
// bring the same colours back: a direct-mapped cache, in which a colour has the one slot that a hash of it picks. Only
// the counter reads it, and it changes no count.
struct InkWeightCache {
  static constexpr int kSlotBits = 10;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;

  CountMode mode = CountMode::kNone;       // Whose tables the weights come from; none yet.
  std::array<uint32_t, kSlots> colors{};   // Pixels with their tags.
  std::array<uint64_t, kSlots> weights{};  // Cyan, magenta, yellow and black, 16 bits each from the lowest.
  // It is filled by the first batches whatever they hold. Where it fails after that, it is not asked for a while, and
  // for twice as long each time it fails again.
  uint32_t batchesToFill = 0;
  uint32_t batchesToRest = 0;
  uint32_t rest = 0;
  // Whether dots may be summed several colours at a time where the processor can; the plain way gives the same sums,
  // and tests compare the two.
  bool wide = true;
};

struct InkCounters {
  // A dot weight has 16 fraction bits; where a pixel stands for 4, 16 or 64 dots, fewer of them are dropped.
  int fractionBits = 16;

  uint64_t cyan = 0;
  uint64_t magenta = 0;
  uint64_t yellow = 0;
  uint64_t black = 0;

  InkWeightCache cache;
};

// Adds the bitmap's dots to the counters, dropping less than one dot of each ink, and returns how many of its pixels
// are tagged and not white. Counts nothing in a mode that does not count or for pixels of another size.
uint64_t CountInkDots(CountMode mode, InkCounters& counters, const BitmapDesc& bitmap);

// Counts a band of an XPS page as CountInkDots counts it whole, reading only the cells that `cells` gives (see
// CellSink::TakeCells): each run of spared cells is weighed as the pixel that stands for it, times its area. The band's
// top left corner is at (x, y) in the coordinates of `cells`.
uint64_t CountInkDotsInCells(CountMode mode, InkCounters& counters, int32_t x, int32_t y, const BitmapDesc& band,
                             const DLReach& cells);

// The share of `inked` in `pixels`, in units of 1/65536.
int32_t Coverage(uint64_t inked, uint64_t pixels);

}  // namespace inkcount
