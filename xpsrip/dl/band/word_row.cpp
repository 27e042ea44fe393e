// Long solid runs, which should cost no more than clearing the same memory.
#include "xpsrip/dl/band/word_row.h"

#include "xpsrip/base/vectorize.h"

namespace inkcount {

INKCOUNT_VECTOR_CLONES void FillManyWords(uint32_t* words, int count, uint32_t word) {
  if (word == std::rotl(word, 8)) {
    std::memset(words, static_cast<uint8_t>(word), static_cast<size_t>(count) * sizeof word);
    return;
  }
  // Whole aligned cache lines, between a first and a last block that overlap them.
  constexpr int kLineWords = 16;
  const auto fillLine = [word](uint32_t* line) { std::fill_n(line, kLineWords, word); };
  const auto intoLine = static_cast<int>(reinterpret_cast<uintptr_t>(words) / sizeof word % kLineWords);
  fillLine(words);
  for (int i = kLineWords - intoLine; i < count - kLineWords; i += kLineWords) fillLine(words + i);
  fillLine(words + count - kLineWords);
}

}  // namespace inkcount
