// Rows of 1-bit pixels: glyphs, clip masks, stencils and image masks. They are arrays of 32-bit words with the leftmost
// pixel in the top bit.
//
// Everything that limits a mark is combined at this depth, 32 pixels at a time, and meets the band's depth only when
// the mark is stored. Widening each mask first would cost up to 32 times the memory traffic.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "xpsrip/dl/image.h"

namespace inkcount {

// The columns x0 to x1 of a row, both included; 0 <= x0 <= x1.
struct DLRun {
  int x0;
  int x1;

  constexpr int length() const { return x1 - x0 + 1; }
};

// Calls visit(part) for each piece of the run that lies within one aligned group of 32 columns.
template <typename Visit>
inline void ForEachChunk(DLRun run, Visit visit) {
  for (int x = run.x0;; x = (x | 31) + 1) {
    visit(DLRun{x, std::min(x | 31, run.x1)});
    if ((x | 31) >= run.x1) return;
  }
}

// The bits that a chunk's columns take in the word of their group.
constexpr uint32_t ChunkMask(DLRun chunk) { return (~0u >> (chunk.x0 & 31)) & (~0u << (31 - (chunk.x1 & 31))); }

// A 1-bit row seen from a band: column x is bit x + offset of the words. Without words it stands for "no limit".
struct DLBitRow {
  const uint32_t* words = nullptr;
  int offset = 0;

  explicit operator bool() const { return words != nullptr; }

  // The chunk's pixels in their places in the word of their group, zeros elsewhere. Reads only words that hold them.
  uint32_t Read(DLRun chunk) const {
    const auto first = static_cast<unsigned>(chunk.x0 + offset);
    const auto last = static_cast<unsigned>(chunk.x1 + offset);
    const uint64_t pair = uint64_t{words[first / 32]} << 32 | words[last / 32];
    const auto bits = static_cast<uint32_t>((pair << (first % 32)) >> 32);
    return (bits >> (chunk.x0 & 31)) & ChunkMask(chunk);
  }

  // Calls visit(first column of the group, Read(chunk)) for each chunk of the run, loading each word only once.
  template <typename Visit>
  void ForEachGroup(DLRun run, Visit visit) const {
    const uint32_t* word = words + static_cast<unsigned>(run.x0 + offset) / 32;
    const uint32_t* const last = words + static_cast<unsigned>(run.x1 + offset) / 32;
    const int shift = 32 - (offset & 31);
    // The first group may begin in the word before the run's first, of which it needs nothing.
    uint64_t pair = ((run.x0 + offset) & 31) < (run.x0 & 31) ? 0 : *word++;
    uint32_t mask = ~0u >> (run.x0 & 31);
    int x = run.x0 & ~31;
    for (; x < (run.x1 & ~31); x += 32, mask = ~0u) {
      pair = pair << 32 | *word++;
      visit(x, static_cast<uint32_t>(pair >> shift) & mask);
    }
    pair = pair << 32 | *last;
    visit(x, static_cast<uint32_t>(pair >> shift) & mask & (~0u << (31 - (run.x1 & 31))));
  }
};

// Calls visit(part) for each longest stretch of set pixels within the run, from left to right.
template <typename Visit>
inline void ForEachSetRun(DLBitRow row, DLRun run, Visit visit) {
  bool inside = false;
  int start = 0;
  row.ForEachGroup(run, [&](int groupX, uint32_t bits) {
    for (uint32_t edges = bits ^ (bits >> 1 | uint32_t{inside} << 31); edges != 0; inside = !inside) {
      const int position = std::countl_zero(edges);
      const int x = groupX + position;
      edges ^= 0x80000000u >> position;
      if (inside) visit(DLRun{start, x - 1});
      start = x;
    }
  });
  if (inside) visit(DLRun{start, run.x1});
}

// The routines below write the run's columns of `destination`, whose bit 0 is column 0, and leave its other bits alone.

void DLRenderCopyBits(DLBitRow source, DLRun run, uint32_t* destination);

// Repeats a row of `width` pixels over the run, whose first column takes pixel `phase`.
void DLRenderRepeatBits(const uint32_t* source, int width, int phase, DLRun run, uint32_t* destination);

// Clears the columns whose sample of an image's mask plane is clear, in the row that `steps` has reached.
void DLRenderKeepSampledBits(const DLPixmapPlane& mask, const DLImageSteps& steps, DLRun run, uint32_t* destination);

// Scales a row of `sourceWidth` pixels to `scaledWidth` by pixel centres. Only the wanted part is made: the run's first
// column takes scaled pixel `first`. A row is never reduced; it is cut off instead.
void DLRenderExpandMaskRow(int sourceWidth, const uint32_t* source, int scaledWidth, int first, DLRun run,
                           uint32_t* destination);

// The row of a mask of `sourceHeight` rows that row `row` of `scaledHeight` shows, by the same rule.
int DLRenderExpandedMaskRowIndex(int sourceHeight, int scaledHeight, int row);

}  // namespace inkcount
