// Copying, repeating and scaling of 1-bit rows.
#include "xpsrip/dl/band/bit_row.h"

#include "xpsrip/dl/band/word_row.h"

namespace inkcount {

void DLRenderCopyBits(DLBitRow source, DLRun run, uint32_t* destination) {
  ForEachChunk(run, [&](DLRun chunk) { MergeWord(destination[chunk.x0 / 32], source.Read(chunk), ChunkMask(chunk)); });
}

// Lays one period and then doubles what is there, so that a short period takes few copies.
void DLRenderRepeatBits(const uint32_t* source, int width, int phase, DLRun run, uint32_t* destination) {
  int x = run.x0;
  const auto append = [&](const uint32_t* from, int first, int count) {
    count = std::min(count, run.x1 - x + 1);
    if (count > 0) DLRenderCopyBits({from, first - x}, {x, x + count - 1}, destination);
    x += count;
  };
  append(source, phase, width - phase);
  append(source, 0, phase);
  while (x <= run.x1) append(destination, run.x0, x - run.x0);
}

void DLRenderKeepSampledBits(const DLPixmapPlane& mask, const DLImageSteps& steps, DLRun run, uint32_t* destination) {
  const uint32_t* source = mask.wordRow(0) + steps.offset / 32;
  int bit = static_cast<int>(steps.offset % 32);
  DLAxisStepper across = steps.x;
  ForEachChunk(run, [&](DLRun chunk) {
    uint32_t kept = ~ChunkMask(chunk);
    if (across.oneToOne()) {
      kept |= DLBitRow{source, bit - run.x0}.Read(chunk);
    } else {
      for (int x = chunk.x0; x <= chunk.x1; ++x, bit += across.Advance()) {
        kept |= (source[bit / 32] << (bit % 32) & 0x80000000u) >> (x % 32);
      }
    }
    destination[chunk.x0 / 32] &= kept;
  });
}

// Works by stretches of set pixels, of which a mask row has few, so the cost does not grow with the scale.
void DLRenderExpandMaskRow(int sourceWidth, const uint32_t* source, int scaledWidth, int first, DLRun run,
                           uint32_t* destination) {
  if (scaledWidth <= sourceWidth) return DLRenderCopyBits({source, first - run.x0}, run, destination);

  // A centre that falls exactly between two source pixels takes the left one.
  const int64_t bias = sourceWidth / 2 - 1;
  const auto sourceOf = [&](int64_t scaled) {
    return static_cast<int>(std::max<int64_t>(0, scaled * sourceWidth + bias) / scaledWidth);
  };
  const auto firstScaledOf = [&](int64_t pixel) {
    return (pixel * scaledWidth - bias + sourceWidth - 1) / sourceWidth;
  };

  const DLRun shown{sourceOf(first), sourceOf(int64_t{first} + run.length() - 1)};
  const int64_t toColumn = int64_t{run.x0} - first;
  DLWordRow<1>::Fill(destination, run, 0);
  ForEachSetRun({source, 0}, shown, [&](DLRun set) {
    const int x0 = set.x0 == shown.x0 ? run.x0 : static_cast<int>(firstScaledOf(set.x0) + toColumn);
    const int x1 = set.x1 == shown.x1 ? run.x1 : static_cast<int>(firstScaledOf(set.x1 + 1) - 1 + toColumn);
    DLWordRow<1>::Fill(destination, {x0, x1}, ~0u);
  });
}

int DLRenderExpandedMaskRowIndex(int sourceHeight, int scaledHeight, int row) {
  if (scaledHeight <= sourceHeight) return row;
  return static_cast<int>(((int64_t{row} + 1) * sourceHeight - sourceHeight / 2 - 1) / scaledHeight);
}

}  // namespace inkcount
