// Rows of a band plane at each depth, and the two stores that nearly every mark comes down to: one word repeated, or a
// row copied, either of them optionally under a 1-bit gate.
//
// A row is an array of little-endian 32-bit words. Below 8 bits the leftmost pixel is in a word's top bits; at 8 bits
// pixel k is byte k; at 32 bits a pixel is a word.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "xpsrip/dl/band/bit_row.h"

namespace inkcount {

static_assert(std::endian::native == std::endian::little, "8-bit rows are addressed both as bytes and as words");

inline void MergeWord(uint32_t& destination, uint32_t value, uint32_t mask) {
  destination ^= (destination ^ value) & mask;
}

// The word whose every pixel of `bits` bits holds `level`.
constexpr uint32_t RepeatLevel(uint32_t level, int bits) { return level * (~0u / (~0u >> (32 - bits))); }

inline constexpr int kManyWords = 32;

// For kManyWords or more.
void FillManyWords(uint32_t* words, int count, uint32_t word);

// Short runs, such as the stems of glyphs, overlap their stores rather than count words.
inline void FillWords(uint32_t* words, int count, uint32_t word) {
  if (count < 4) {
    if (count > 0) words[0] = words[count / 2] = words[count - 1] = word;
  } else if (count < kManyWords) {
    const std::array<uint32_t, 4> four{word, word, word, word};
    for (int i = 0; i < count - 4; i += 4) std::memcpy(words + i, four.data(), sizeof four);
    std::memcpy(words + count - 4, four.data(), sizeof four);
  } else {
    FillManyWords(words, count, word);
  }
}

// `row` is a whole row of a plane. An operand (`from`, `to`) holds only the words of the run, starting with its first.
template <int Bits>
struct DLWordRow {
  static constexpr int kPixelsPerWord = 32 / Bits;

  // Each bit of a byte made a 2-bit pixel.
  static constexpr std::array<uint16_t, 256> kWidenedBytes = [] {
    std::array<uint16_t, 256> widened{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
      uint32_t v = (byte | byte << 4) & 0x0F0F;
      v = (v | v << 2) & 0x3333;
      v = (v | v << 1) & 0x5555;
      widened[byte] = static_cast<uint16_t>(v * 3);
    }
    return widened;
  }();

  static constexpr int WordOf(int x) { return static_cast<int>(static_cast<unsigned>(x) / kPixelsPerWord); }
  static constexpr int PlaceOf(int x) { return static_cast<int>(static_cast<unsigned>(x) % kPixelsPerWord); }
  static constexpr int WordCount(DLRun run) { return WordOf(run.x1) - WordOf(run.x0) + 1; }

  // The pixels of x's word from x on, and those up to and including x.
  static constexpr uint32_t LeftMask(int x) { return Bits < 8 ? ~0u >> PlaceOf(x) * Bits : ~0u << PlaceOf(x) * Bits; }
  static constexpr uint32_t RightMask(int x) {
    const int unused = (kPixelsPerWord - 1 - PlaceOf(x)) * Bits;
    return Bits < 8 ? ~0u << unused : ~0u >> unused;
  }

  // Turns each of the top kPixelsPerWord bits into a pixel of all zeros or all ones.
  static constexpr uint32_t Widen(uint32_t bits) {
    uint32_t v = bits >> (32 - kPixelsPerWord);
    if constexpr (Bits == 2) {
      // The tags of every glyph pass through here, a byte of the gate at a time.
      return uint32_t{kWidenedBytes[v >> 8]} << 16 | kWidenedBytes[v & 0xFF];
    } else if constexpr (Bits == 4) {
      v = (v | v << 12) & 0x000F000F;
      v = (v | v << 6) & 0x03030303;
      v = (v | v << 3) & 0x11111111;
    } else if constexpr (Bits == 8) {
      v = (v * 0x08040201 >> 3) & 0x01010101;  // Also reverses the order, as 8-bit rows need.
    }
    return v * (~0u >> (32 - Bits));
  }

  // Both are inlined wherever they are used: most runs are short, and a call would cost as much as the stores.
  [[gnu::always_inline]] static void Fill(uint32_t* row, DLRun run, uint32_t word) {
    if constexpr (Bits == 32) {
      FillWords(row + run.x0, run.length(), word);
    } else {
      const int first = WordOf(run.x0);
      const int last = WordOf(run.x1);
      if (first == last) return MergeWord(row[first], word, LeftMask(run.x0) & RightMask(run.x1));
      MergeWord(row[first], word, LeftMask(run.x0));
      FillWords(row + first + 1, last - first - 1, word);
      MergeWord(row[last], word, RightMask(run.x1));
    }
  }

  // Runs of so few words that they are stored with no loop and no call: a loop over the rows of thin trapezoids then
  // keeps all that it needs in registers.
  static constexpr bool IsNarrow(DLRun run) {
    return Bits == 32 ? run.length() < 4 : WordOf(run.x1) - WordOf(run.x0) < 3;
  }
  [[gnu::always_inline]] static void FillNarrow(uint32_t* row, DLRun run, uint32_t word) {
    if constexpr (Bits == 32) {
      row[run.x0] = row[run.x0 + (run.length() >> 1)] = row[run.x1] = word;
    } else {
      const int first = WordOf(run.x0);
      const int last = WordOf(run.x1);
      if (first == last) return MergeWord(row[first], word, LeftMask(run.x0) & RightMask(run.x1));
      MergeWord(row[first], word, LeftMask(run.x0));
      if (last - first == 2) row[first + 1] = word;
      MergeWord(row[last], word, RightMask(run.x1));
    }
  }
  // Runs of a length that lies within a word and the next wherever it starts, such as the rows of a gradient's strips,
  // are merged as one pair of words under a mask laid across the two: that next word must be in the row, and is
  // written back unchanged where the run misses it. The mask is that of such a run from the first pixel of a word.
  static constexpr bool FitsPair(int64_t length) { return Bits < 32 && length >= 1 && length <= kPixelsPerWord + 1; }
  static constexpr uint64_t PairMask(int length) {
    return Bits < 8 ? ~uint64_t{0} << (64 - length * Bits) : ~uint64_t{0} >> (64 - length * Bits);
  }
  [[gnu::always_inline]] static void FillPair(uint32_t* row, int x0, uint64_t pairMask, uint32_t word) {
    uint32_t* const words = row + WordOf(x0);
    const int shift = PlaceOf(x0) * Bits;
    // The first word is the low half in memory; below 8 bits its first pixel is in its top bits.
    const uint64_t mask = Bits < 8 ? std::rotl(pairMask >> shift, 32) : pairMask << shift;
    uint64_t pair;
    std::memcpy(&pair, words, sizeof pair);
    pair ^= (pair ^ (uint64_t{word} << 32 | word)) & mask;
    std::memcpy(words, &pair, sizeof pair);
  }
  // The same for any run.
  [[gnu::always_inline]] static void FillAny(uint32_t* row, DLRun run, uint32_t word) {
    if (Bits == 32 && IsNarrow(run)) return FillNarrow(row, run, word);
    Fill(row, run, word);
  }

  // The run on `rows` rows from `row` on, `rowWords` apart. Rows that the run spans from end to end and that follow
  // each other without a gap are one stretch of memory, stored at once; only the words at their ends are merged.
  static void FillRows(uint32_t* row, ptrdiff_t rowWords, int rows, DLRun run, uint32_t word) {
    if constexpr (Bits < 32) {
      if (IsNarrow(run)) return FillNarrowRows(row + WordOf(run.x0), rowWords, rows, run, word);
    } else if (run.length() == 1) {
      // A column, such as a step of a gradient along the rows, four rows a turn.
#pragma GCC unroll 4
      for (uint32_t* pixel = row + run.x0; rows > 0; --rows, pixel += rowWords) *pixel = word;
      return;
    }
    const int last = WordOf(run.x1);
    if (WordOf(run.x0) != 0 || last + 1 != rowWords || last == 0) {
      for (int i = 0; i < rows; ++i) Fill(row + i * rowWords, run, word);
      return;
    }
    FillWholeRows(row, rowWords, rows, run, word);
  }

  [[gnu::always_inline]] static void Fill(uint32_t* row, DLRun run, uint32_t word, DLBitRow gate) {
    if (!gate) {
      Fill(row, run, word);
    } else if constexpr (Bits < 8) {
      ForEachGatedWord(gate, run, [&](int i, uint32_t mask) { MergeWord(row[i], word, mask); });
    } else {
      ForEachSetRun(gate, run, [&](DLRun part) { Fill(row, part, word); });
    }
  }

  static void Copy(uint32_t* row, DLRun run, const uint32_t* from) {
    uint32_t* to = row + WordOf(run.x0);
    const int last = WordCount(run) - 1;
    if (last == 0) return MergeWord(to[0], from[0], LeftMask(run.x0) & RightMask(run.x1));
    MergeWord(to[0], from[0], LeftMask(run.x0));
    std::copy(from + 1, from + last, to + 1);
    MergeWord(to[last], from[last], RightMask(run.x1));
  }

  static void Copy(uint32_t* row, DLRun run, const uint32_t* from, DLBitRow gate) {
    const int first = WordOf(run.x0);
    if (!gate) {
      Copy(row, run, from);
    } else if constexpr (Bits < 8) {
      ForEachGatedWord(gate, run, [&](int i, uint32_t mask) { MergeWord(row[i], from[i - first], mask); });
    } else {
      ForEachSetRun(gate, run, [&](DLRun part) { Copy(row, part, from + (WordOf(part.x0) - first)); });
    }
  }

 private:
  // A narrow run, such as a step of a gradient, stores the same few words with the same masks in every row from
  // `words` on: a loop for each count of words, so that a row costs only its stores. A column of single words, which
  // the tags of a gradient's steps along the rows are, takes four rows a turn.
  [[gnu::always_inline]] static void FillNarrowRows(uint32_t* words, ptrdiff_t rowWords, int rows, DLRun run,
                                                    uint32_t word) {
    const int extra = WordOf(run.x1) - WordOf(run.x0);
    if (extra == 0) {
      const uint32_t mask = LeftMask(run.x0) & RightMask(run.x1);
#pragma GCC unroll 4
      for (; rows > 0; --rows, words += rowWords) MergeWord(words[0], word, mask);
      return;
    }
    const uint32_t left = LeftMask(run.x0);
    const uint32_t right = RightMask(run.x1);
    if (extra == 1) {
      for (; rows > 0; --rows, words += rowWords) {
        MergeWord(words[0], word, left);
        MergeWord(words[1], word, right);
      }
      return;
    }
    for (; rows > 0; --rows, words += rowWords) {
      MergeWord(words[0], word, left);
      words[1] = word;
      MergeWord(words[2], word, right);
    }
  }

  // Rows that the run spans from end to end, with more than one word, a group of them at a time: the words at the
  // group's ends are saved and merged, the group is stored whole, and the saved ends are put back.
  static void FillWholeRows(uint32_t* row, ptrdiff_t rowWords, int rows, DLRun run, uint32_t word) {
    const int last = WordOf(run.x1);
    constexpr int kGroupRows = 16;  // Keeps the saved ends in registers and the count of words in an int.
    for (int done = 0; done < rows; done += kGroupRows) {
      const int count = std::min(kGroupRows, rows - done);
      uint32_t* const group = row + done * rowWords;
      std::array<uint32_t, 2 * kGroupRows> ends;
      for (int i = 0; i < count; ++i) {
        ends[2 * i] = group[i * rowWords];
        ends[2 * i + 1] = group[i * rowWords + last];
        MergeWord(ends[2 * i], word, LeftMask(run.x0));
        MergeWord(ends[2 * i + 1], word, RightMask(run.x1));
      }
      FillWords(group, static_cast<int>(count * rowWords), word);
      for (int i = 0; i < count; ++i) {
        group[i * rowWords] = ends[2 * i];
        group[i * rowWords + last] = ends[2 * i + 1];
      }
    }
  }

  // Calls visit(word index, mask) for the words of the run that the gate opens. A group of 32 closed pixels is passed
  // over as a whole: clip masks and stencils have wide empty stretches, and glyphs lose nothing by the test.
  template <typename Visit>
  static void ForEachGatedWord(DLBitRow gate, DLRun run, Visit visit) {
    const int first = WordOf(run.x0);
    const int last = WordOf(run.x1);
    gate.ForEachGroup(run, [&](int x, uint32_t bits) {
      if (bits == 0) return;
      for (int k = 0; k < Bits; ++k) {
        if (const int i = WordOf(x) + k; i >= first && i <= last) visit(i, Widen(bits << k * kPixelsPerWord));
      }
    });
  }
};

// Writes the run's words with ones in the pixels that `bits` sets (all of them when it has no words) and zeros in the
// others, those beside the run included.
template <int Bits>
void DLRenderMaskRow(DLBitRow bits, DLRun run, uint32_t* to) {
  using Row = DLWordRow<Bits>;
  const int skipped = run.x0 - Row::PlaceOf(run.x0);
  std::fill_n(to, Row::WordCount(run), 0u);
  Row::Fill(to, {run.x0 - skipped, run.x1 - skipped}, ~0u, {bits.words, bits.offset + skipped});
}

}  // namespace inkcount
