// The counter sees every pixel of every page, and a loop that decides pixel by pixel spends its time on mispredicted
// branches. So rows are cut into blocks, and a block takes the first of three ways that fits:
//
//   1. Fills, enlarged images, stems: it equals the block below it, which will stand for both. So may a whole row.
//   2. Paper and text: it holds nothing but uncounted pixels and the colour seen last. Vector compares tally it.
//   3. It is cut into runs of one colour, or into its pixels where most runs are a pixel long. These are collected,
//      and weighed many at a time.
//
// Patterns, tiles and enlarged images bring the same few colours back run after run, so the weights of the colours
// weighed lately are kept, and only the others are interpolated.
//
// Carrying each row's remainder into the next is the same as dropping the fraction once, from the sum of all rows.
#include "host/ink_counter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "host/ink_tables.h"
#include "xpsrip/base/bytes.h"
#include "xpsrip/base/checked.h"
#include "xpsrip/base/status.h"
#include "xpsrip/base/vectorize.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace inkcount {
namespace {

static_assert(std::endian::native == std::endian::little, "a pixel is read as the word 0xTTRRGGBB");
using Pixel = uint32_t;

constexpr int kTagShift = 24;
constexpr Pixel kColorBits = 0xFFFFFF;
constexpr Pixel kUncounted = 0xFFFFFFFF;
constexpr int kTagCount = ToNumber(PixelTag::kGraphics) + 1;

constexpr int kBlockPixels = 64;
using Block = std::array<Pixel, kBlockPixels>;

Pixel PixelAt(const uint8_t* pixels, size_t x) { return LoadUnaligned<Pixel>(pixels + x * sizeof(Pixel)); }

constexpr bool IsCounted(Pixel pixel) {
  return (pixel >> kTagShift < kTagCount) & ((pixel & kColorBits) != kColorBits);
}

// Both indexed by tag.
struct InkTables {
  std::array<const InkLut*, kTagCount> luts = {&InkLut1, &InkLut2, &InkLut3};
  std::array<const DotWeights*, kTagCount> blackWeights = {&BlackWeightNormal, &BlackWeightText, &BlackWeightNormal};
};

InkTables SelectTables(CountMode mode) {
  InkTables tables;
  const SaveMode save = SaveModeOf(mode);
  const bool maximum = save == SaveMode::kMax;
  const InkLut* savingBlackOnly = maximum ? &InkLut7 : &InkLut5;
  if (FamilyOf(mode) == CountMode::kColorBlackOption) {
    tables.luts[ToNumber(PixelTag::kImage)] = save == SaveMode::kOff ? &InkLut0 : savingBlackOnly;
  } else if (save != SaveMode::kOff && IsMono(mode)) {
    tables.blackWeights.fill(maximum ? &BlackWeightSaveMax : &BlackWeightSave);
  } else if (save != SaveMode::kOff) {
    tables.luts = {maximum ? &InkLut6 : &InkLut4, savingBlackOnly, savingBlackOnly};
  }
  return tables;
}

// The tables of each colour's tag. Where every colour of a batch has one tag, that tag's tables serve them all, which
// spares a look-up for each colour in the two loops that read the tables.
struct TablesByTag {
  const InkTables& tables;
  const uint8_t* Lut(Pixel color) const { return tables.luts[color >> kTagShift]->data(); }
  const DotWeights& BlackWeights(Pixel color) const { return *tables.blackWeights[color >> kTagShift]; }
};

struct TablesOfOneTag {
  const uint8_t* lut;
  const DotWeights* blackWeights;
  const uint8_t* Lut(Pixel) const { return lut; }
  const DotWeights& BlackWeights(Pixel) const { return *blackWeights; }
};

constexpr uint32_t Red(Pixel pixel) { return pixel >> 16 & 0xFF; }
constexpr uint32_t Green(Pixel pixel) { return pixel >> 8 & 0xFF; }
constexpr uint32_t Blue(Pixel pixel) { return pixel & 0xFF; }

// Colours are weighed in batches, one short loop for each step, so that all but the table look-ups are vectorised.
constexpr size_t kBatch = 256;
using Batch = std::array<uint32_t, kBatch>;

struct DotSums {
  uint64_t cyan = 0, magenta = 0, yellow = 0, black = 0;  // Of dot weights.
  uint64_t inked = 0;
};

// The four dot weights of a colour, cyan in the lowest 16 bits.
using PackedWeights = uint64_t;
using WeightBatch = std::array<PackedWeights, kBatch>;

template <typename Tables>
PackedWeights PackWeights(const Tables& tables, Pixel color, uint32_t inks) {
  const auto weight = [](const DotWeights& table, uint32_t level) { return PackedWeights{table[level]}; };
  return weight(DotWeightCyan, inks & 0xFF) | weight(DotWeightMagenta, inks >> 8 & 0xFF) << 16 |
         weight(DotWeightYellow, inks >> 16 & 0xFF) << 32 | weight(tables.BlackWeights(color), inks >> 24) << 48;
}

// The four corners of each colour's tetrahedron: `cell` bytes into the table, then as many more as the lowest 16 bits
// of `largest` and of `largerTwo` give, then the far corner of the cell.
using Corners = std::array<Batch, 4>;
constexpr uint32_t kCornerStrideBits = 16;
constexpr uint32_t kFarCorner = ColorLutDesc::kStrideRed + ColorLutDesc::kStrideGreen + ColorLutDesc::kStrideBlue;

#if defined(__x86_64__)
void LoadCornersWide(const uint8_t* lut, const Batch& cell, const Batch& largest, const Batch& largerTwo, size_t count,
                     Corners& corners);
#endif

// Returns whether it could load them eight at a time, from a batch of one tag where the processor can.
template <typename Tables>
bool LoadedCornersWide(const Tables& tables, bool wide, const Batch& cell, const Batch& largest, const Batch& largerTwo,
                       size_t count, Corners& corners) {
#if defined(__x86_64__)
  if constexpr (std::is_same_v<Tables, TablesOfOneTag>) {
    if (wide) LoadCornersWide(tables.lut, cell, largest, largerTwo, count, corners);
    return wide;
  }
#endif
  return false;
}

// The tetrahedron that holds a colour runs from the cell's near corner along the axis of the largest fraction, then of
// the middle one, then of the smallest, to the far corner. Packing each axis's stride under its fraction sorts both at
// once, without a branch; which way a tie falls does not matter, since the corner between equal fractions has weight 0.
// The corner before the far one lies the two larger fractions' strides from the near one, whose sum is kept with the
// sum of those fractions above it. The inks come out as the tables hold them, cyan in the lowest byte.
template <typename Tables>
void InterpolateTetrahedral(const Tables& tables, bool wide, const Batch& colors, size_t count, Batch& inks) {
  using Lut = ColorLutDesc;
  constexpr uint32_t kFraction = Lut::kGridStep - 1, kStrideBits = kCornerStrideBits, kStride = (1 << kStrideBits) - 1;
  Batch cell, largest, largerTwo, smallest;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t red = Red(colors[i]), green = Green(colors[i]), blue = Blue(colors[i]);
    const uint32_t r = (red & kFraction) << kStrideBits | Lut::kStrideRed;
    const uint32_t g = (green & kFraction) << kStrideBits | Lut::kStrideGreen;
    const uint32_t b = (blue & kFraction) << kStrideBits | Lut::kStrideBlue;
    largest[i] = std::max(std::max(r, g), b);
    smallest[i] = std::min(std::min(r, g), b);
    largerTwo[i] = r + g + b - smallest[i];
    cell[i] = (red >> Lut::kShift) * Lut::kStrideRed + (green >> Lut::kShift) * Lut::kStrideGreen +
              (blue >> Lut::kShift) * Lut::kStrideBlue;
  }

  Corners corners;
  if (!LoadedCornersWide(tables, wide, cell, largest, largerTwo, count, corners)) {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* near = tables.Lut(colors[i]) + cell[i];
      corners[0][i] = LoadUnaligned<uint32_t>(near);
      corners[1][i] = LoadUnaligned<uint32_t>(near + (largest[i] & kStride));
      corners[2][i] = LoadUnaligned<uint32_t>(near + (largerTwo[i] & kStride));
      corners[3][i] = LoadUnaligned<uint32_t>(near + kFarCorner);
    }
  }

  for (size_t i = 0; i < count; ++i) {
    const uint32_t f1 = largest[i] >> kStrideBits, f2 = (largerTwo[i] >> kStrideBits) - f1;
    const uint32_t f3 = smallest[i] >> kStrideBits;
    // Two inks at once, in every other byte.
    const auto mix = [&](int shift) {
      constexpr uint32_t kPair = 0x00FF00FF;
      const auto at = [&](int corner) { return corners[corner][i] >> shift & kPair; };
      const uint32_t sum = at(0) * (Lut::kGridStep - f1) + at(1) * (f1 - f2) + at(2) * (f2 - f3) + at(3) * f3;
      return ((sum + kFraction * 0x00010001) >> Lut::kShift & kPair) << shift;
    };
    inks[i] = mix(0) | mix(8);
  }
}

// Spreads the colours over the cache's slots from the highest bits of their products with it.
constexpr uint32_t kSlotHash = 0x9E3779B1u;

#if defined(__x86_64__)
bool CanWorkWide() { return __builtin_cpu_supports("avx2"); }

// The four sums, one in each 64-bit lane of its own vector.
struct WideSums {
  __m256i cyan, magenta, yellow, black;
};

// Adds four colours: their counts of pixels in 32 bits, their weights packed in 64.
[[gnu::target("avx2"), gnu::always_inline]] inline void AddFour(WideSums& sums, __m128i pixels, __m256i packed) {
  const __m256i times = _mm256_cvtepu32_epi64(pixels), low16 = _mm256_set1_epi64x(0xFFFF);
  sums.cyan = _mm256_add_epi64(sums.cyan, _mm256_mul_epu32(times, _mm256_and_si256(packed, low16)));
  sums.magenta =
      _mm256_add_epi64(sums.magenta, _mm256_mul_epu32(times, _mm256_and_si256(_mm256_srli_epi64(packed, 16), low16)));
  sums.yellow =
      _mm256_add_epi64(sums.yellow, _mm256_mul_epu32(times, _mm256_and_si256(_mm256_srli_epi64(packed, 32), low16)));
  sums.black = _mm256_add_epi64(sums.black, _mm256_mul_epu32(times, _mm256_srli_epi64(packed, 48)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline uint64_t LaneTotal(__m256i lanes) {
  alignas(32) uint64_t parts[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(parts), lanes);
  return parts[0] + parts[1] + parts[2] + parts[3];
}

// Adds up so many pixels of each colour times its weights, four colours at a time: a product of 32 bits by 16 is one
// multiplication of the low halves of two 64-bit lanes, which compilers do not see in the plain loop.
[[gnu::target("avx2")]] void AddWeightsWide(const Batch& pixels, const WeightBatch& weights, size_t count,
                                            DotSums& sums) {
  WideSums wide = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    AddFour(wide, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&pixels[i])),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&weights[i])));
  }
  // The last one to three colours, without reading the batch's unset entries.
  if (i < count) {
    const __m128i live = _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int>(count - i)), _mm_setr_epi32(0, 1, 2, 3));
    AddFour(wide, _mm_maskload_epi32(reinterpret_cast<const int*>(&pixels[i]), live),
            _mm256_maskload_epi64(reinterpret_cast<const long long*>(&weights[i]), _mm256_cvtepi32_epi64(live)));
  }
  sums.cyan += LaneTotal(wide.cyan);
  sums.magenta += LaneTotal(wide.magenta);
  sums.yellow += LaneTotal(wide.yellow);
  sums.black += LaneTotal(wide.black);
}

// The lanes of the eight entries of a batch from `first` on that lie below `count`.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LiveLanes(size_t first, size_t count) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(count - first)),
                            _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Adds the products of eight counts of pixels by eight weights of one ink, each below 2^16, to its four lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i AddEight(__m256i sum, __m256i evenTimes, __m256i oddTimes,
                                                                    __m256i weights) {
  sum = _mm256_add_epi64(sum, _mm256_mul_epu32(evenTimes, weights));
  return _mm256_add_epi64(sum, _mm256_mul_epu32(oddTimes, _mm256_srli_epi64(weights, 32)));
}

// A bit for each lane of 32 bits whose highest bit is set, from the lowest lane up.
[[gnu::target("avx2"), gnu::always_inline]] inline uint32_t LanesOf(__m256i mask) {
  return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(mask)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LoadLive(const Batch& batch, size_t first, __m256i live) {
  return _mm256_maskload_epi32(reinterpret_cast<const int*>(&batch[first]), live);
}

// Loads the corners of colours that share one table, eight colours at a time. Past the end of the batch, all four are
// the first corner of the table.
[[gnu::target("avx2")]] void LoadCornersWide(const uint8_t* lut, const Batch& cell, const Batch& largest,
                                             const Batch& largerTwo, size_t count, Corners& corners) {
  const auto* table = reinterpret_cast<const int*>(lut);
  const __m256i stride = _mm256_set1_epi32((1 << kCornerStrideBits) - 1);
  for (size_t i = 0; i < count; i += 8) {
    const __m256i live = LiveLanes(i, count), near = LoadLive(cell, i, live);
    const __m256i at[] = {near, _mm256_add_epi32(near, _mm256_and_si256(LoadLive(largest, i, live), stride)),
                          _mm256_add_epi32(near, _mm256_and_si256(LoadLive(largerTwo, i, live), stride)),
                          _mm256_add_epi32(near, _mm256_and_si256(_mm256_set1_epi32(kFarCorner), live))};
    static_assert(std::size(at) == std::tuple_size_v<Corners>);
    for (size_t corner = 0; corner < std::size(at); ++corner) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(&corners[corner][i]),
                          _mm256_i32gather_epi32(table, at[corner], 1));
    }
  }
}

// The weights of eight ink levels, each in the lowest byte of its lane. They are loaded two at a time, from the pair
// that holds the level, so as to read nothing past the table.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LevelWeights(const DotWeights& table, __m256i levels) {
  static_assert(sizeof table == sizeof(int) * 128);
  const __m256i level = _mm256_and_si256(levels, _mm256_set1_epi32(0xFF));
  const __m256i pairs =
      _mm256_i32gather_epi32(reinterpret_cast<const int*>(table.data()), _mm256_srli_epi32(level, 1), sizeof(int));
  const __m256i second = _mm256_slli_epi32(_mm256_and_si256(level, _mm256_set1_epi32(1)), 4);
  return _mm256_and_si256(_mm256_srlv_epi32(pairs, second), _mm256_set1_epi32(0xFFFF));
}

// WeighInterpolated eight colours of one tag at a time, with its black weights.
[[gnu::target("avx2")]] void WeighInterpolatedWide(const DotWeights& blackWeights, const Batch& pixels,
                                                   const Batch& inks, size_t count, DotSums& sums) {
  WideSums wide = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  for (size_t i = 0; i < count; i += 8) {
    // Past the end, no pixels of level 0.
    const __m256i live = LiveLanes(i, count);
    const __m256i ink = LoadLive(inks, i, live), times = LoadLive(pixels, i, live);
    const __m256i oddTimes = _mm256_srli_epi64(times, 32);
    wide.cyan = AddEight(wide.cyan, times, oddTimes, LevelWeights(DotWeightCyan, ink));
    wide.magenta = AddEight(wide.magenta, times, oddTimes, LevelWeights(DotWeightMagenta, _mm256_srli_epi32(ink, 8)));
    wide.yellow = AddEight(wide.yellow, times, oddTimes, LevelWeights(DotWeightYellow, _mm256_srli_epi32(ink, 16)));
    wide.black = AddEight(wide.black, times, oddTimes, LevelWeights(blackWeights, _mm256_srli_epi32(ink, 24)));
  }
  sums.cyan += LaneTotal(wide.cyan);
  sums.magenta += LaneTotal(wide.magenta);
  sums.yellow += LaneTotal(wide.yellow);
  sums.black += LaneTotal(wide.black);
}

// Adds the weights of the colours that the cache holds, eight colours at a time, and lists the others in `missed`;
// gives each colour its slot. Returns how many were missed.
[[gnu::target("avx2")]] size_t AddHeldWeightsWide(const InkWeightCache& cache, const Batch& colors, const Batch& pixels,
                                                  size_t count, Batch& slots, Batch& missed, DotSums& sums) {
  const auto* heldColors = reinterpret_cast<const int*>(cache.colors.data());
  const auto* heldWeights = reinterpret_cast<const long long*>(cache.weights.data());
  WideSums wide = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  size_t misses = 0;
  for (size_t i = 0; i < count; i += 8) {
    const __m256i live = LiveLanes(i, count);
    const __m256i color = LoadLive(colors, i, live), times = LoadLive(pixels, i, live);
    const __m256i slot = _mm256_srli_epi32(_mm256_mullo_epi32(color, _mm256_set1_epi32(static_cast<int>(kSlotHash))),
                                           32 - InkWeightCache::kSlotBits);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(&slots[i]), slot);
    const __m256i held = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_i32gather_epi32(heldColors, slot, 4), color), live);
    for (uint32_t lanes = LanesOf(live) & ~LanesOf(held); lanes != 0; lanes &= lanes - 1) {
      missed[misses++] = static_cast<uint32_t>(i + std::countr_zero(lanes));
    }
    // A missed colour weighs nothing here.
    const __m128i lowHeld = _mm256_castsi256_si128(held), highHeld = _mm256_extracti128_si256(held, 1);
    const __m256i low = _mm256_mask_i32gather_epi64(_mm256_setzero_si256(), heldWeights, _mm256_castsi256_si128(slot),
                                                    _mm256_cvtepi32_epi64(lowHeld), 8);
    const __m256i high = _mm256_mask_i32gather_epi64(
        _mm256_setzero_si256(), heldWeights, _mm256_extracti128_si256(slot, 1), _mm256_cvtepi32_epi64(highHeld), 8);
    AddFour(wide, _mm256_castsi256_si128(times), low);
    AddFour(wide, _mm256_extracti128_si256(times, 1), high);
  }
  sums.cyan += LaneTotal(wide.cyan);
  sums.magenta += LaneTotal(wide.magenta);
  sums.yellow += LaneTotal(wide.yellow);
  sums.black += LaneTotal(wide.black);
  return misses;
}

// By the bits of the eight pixels that end runs: the numbers of those pixels from the lowest up, a byte each from the
// lowest, as vector lanes take them.
constexpr std::array<uint64_t, 256> kLanesEnding = [] {
  std::array<uint64_t, 256> lanes{};
  for (uint32_t ends = 0; ends < lanes.size(); ++ends) {
    int packed = 0;
    for (int lane = 0; lane < 8; ++lane) {
      if (ends >> lane & 1) lanes[ends] |= uint64_t(lane) << 8 * packed++;
    }
  }
  return lanes;
}();

// Lists the runs of a block that end where `ends` has bits, as the colours that end them and their lengths times
// `times`, eight pixels at a time: the pixels that end runs are packed to the front of each eight, and each run is as
// long as from the end before it. Every eight pixels that hold an end store eight entries, of which those past the runs
// are overwritten by the next eight or left beyond the count returned.
[[gnu::target("avx2")]] size_t PackRunsWide(const uint8_t* block, uint64_t ends, Pixel kept, Pixel tag, uint32_t times,
                                            uint32_t* colors, uint32_t* pixels) {
  const __m256i keptBits = _mm256_set1_epi32(static_cast<int>(kept)),
                tagBits = _mm256_set1_epi32(static_cast<int>(tag));
  const __m256i laneBefore = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6), eight = _mm256_set1_epi32(8);
  const __m256i timesEach = _mm256_set1_epi32(static_cast<int>(times));
  __m256i previous = _mm256_set1_epi32(-1);  // The end of the run before, in every lane.
  __m256i first = _mm256_setzero_si256();    // The first pixel of the eight, in every lane.
  size_t count = 0;
  for (int x = 0; x < kBlockPixels; x += 8, first = _mm256_add_epi32(first, eight)) {
    const auto group = static_cast<uint32_t>(ends >> x & 0xFF);
    if (group == 0) continue;
    const __m256i lane = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kLanesEnding[group])));
    const __m256i pixel = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + x * sizeof(Pixel)));
    const __m256i color = _mm256_or_si256(_mm256_and_si256(pixel, keptBits), tagBits);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(colors + count), _mm256_permutevar8x32_epi32(color, lane));
    const __m256i end = _mm256_add_epi32(lane, first);
    const __m256i before = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(end, laneBefore), previous, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + count),
                        _mm256_mullo_epi32(_mm256_sub_epi32(end, before), timesEach));
    count += std::popcount(group);
    previous = _mm256_set1_epi32(x + std::bit_width(group) - 1);
  }
  return count;
}
#else
bool CanWorkWide() { return false; }
#endif

// The cache's slots: a colour has one, which it shares with others.
class WeightCache {
 public:
  explicit WeightCache(InkWeightCache& cache) : cache_(cache) {}

  static uint32_t SlotOf(Pixel color) { return color * kSlotHash >> (32 - InkWeightCache::kSlotBits); }

  // Forgets what was weighed with other tables.
  void Serve(CountMode mode) {
    if (cache_.mode == mode) return;
    cache_.mode = mode;
    cache_.colors.fill(kUncounted);  // No counted pixel is that.
    cache_.batchesToFill = kBatchesToFill;
    cache_.batchesToRest = 0;
    cache_.rest = kFirstRest;
  }

  bool Holds(uint32_t slot, Pixel color) const { return cache_.colors[slot] == color; }
  const InkWeightCache& cache() const { return cache_; }
  PackedWeights weights(uint32_t slot) const { return cache_.weights[slot]; }

  // Returns whether the slot held another colour.
  bool Keep(uint32_t slot, Pixel color, PackedWeights weights) {
    const bool fresh = !Holds(slot, color);
    cache_.colors[slot] = color;
    cache_.weights[slot] = weights;
    return fresh;
  }

  // Whether to ask this time.
  bool Asked() {
    if (cache_.batchesToRest == 0) return true;
    --cache_.batchesToRest;
    return false;
  }

  // It pays only where it holds nearly every colour. A colour that a batch brings many times is missed each time, and
  // found by the next batch: `misses` counts it once.
  void Answered(size_t misses, size_t count) {
    if (cache_.batchesToFill > 0) {
      --cache_.batchesToFill;
      return;
    }
    if (kRunsPerMiss * misses <= count) {
      cache_.rest = kFirstRest;
      return;
    }
    cache_.batchesToRest = cache_.rest;
    cache_.rest = std::min(2 * cache_.rest, kLongestRest);
  }

 private:
  // Batches of 256 runs that fill the cache before it is judged: enough to give each of its 1024 slots a colour, since
  // a page's first colours are all missed, and a cache judged on them would rest on every page.
  static constexpr uint32_t kBatchesToFill = 4;
  // It pays while it misses at most one colour in this many runs of a batch: a colour found spares its
  // interpolation, and one missed costs the look-up besides.
  static constexpr size_t kRunsPerMiss = 4;
  // Batches that a cache which did not pay goes unasked, twice as many each time it fails again. One that failed on a
  // few new colours is soon asked again; over a photograph it is asked once in 4096 batches at most, which costs next
  // to nothing, and a longer rest would only find the colours of a pattern that follows later.
  static constexpr uint32_t kFirstRest = 16;
  static constexpr uint32_t kLongestRest = 4096;

  InkWeightCache& cache_;
};

// Collects so many pixels of this colour and so many of that, and adds up their dot weights.
class RunScale {
 public:
  RunScale(CountMode mode, DotSums& sums, InkWeightCache& cache)
      : tables_(SelectTables(mode)),
        mono_(IsMono(mode)),
        wide_(cache.wide && CanWorkWide()),
        sums_(sums),
        cache_(cache) {
    if (!mono_) cache_.Serve(mode);
  }

  void Reserve(size_t runs) {
    if (count_ + runs > kBatch) Weigh();
  }

  void AddReserved(Pixel color, uint32_t pixels) {
    colors_[count_] = color;
    pixels_[count_++] = pixels;
  }

  // Whether AddReservedRuns can take many runs at once.
  bool PacksRuns() const { return wide_; }

  // The runs of a block that end where `ends` has bits, keeping only the bits of `kept` and adding `tag`. It may write
  // a whole block of entries, whatever the runs.
  void AddReservedRuns([[maybe_unused]] const uint8_t* block, [[maybe_unused]] uint64_t ends,
                       [[maybe_unused]] Pixel kept, [[maybe_unused]] Pixel tag, [[maybe_unused]] uint32_t times) {
#if defined(__x86_64__)
    count_ += PackRunsWide(block, ends, kept, tag, times, &colors_[count_], &pixels_[count_]);
#endif
  }

  // Each pixel of a block as a run of its own, keeping only the bits of `kept` and adding `tag`.
  void AddReservedPixels(const uint8_t* block, Pixel kept, Pixel tag, uint32_t times) {
    for (int x = 0; x < kBlockPixels; ++x) colors_[count_ + x] = (PixelAt(block, x) & kept) | tag;
    std::fill_n(&pixels_[count_], kBlockPixels, times);
    count_ += kBlockPixels;
  }

  // There must be one on the scale.
  Pixel LastCounted() const {
    size_t i = count_ - 1;
    while (!IsCounted(colors_[i])) --i;
    return colors_[i];
  }

  // Empties the scale into the sums. It is compiled apart, for each instruction set, since inlined into the block loops
  // it would be left fewer registers.
  [[gnu::noinline]] INKCOUNT_VECTOR_CLONES void Weigh() {
    const size_t count = std::exchange(count_, 0);
    uint32_t inked = 0;
    Pixel anyTag = 0, everyTag = kUncounted;  // In the highest bytes.
    for (size_t i = 0; i < count; ++i) {
      // What is not counted becomes no pixels of a colour that the tables have: black of an image, which the cache may
      // keep, so it is weighed with the image's tables.
      const uint32_t keep = IsCounted(colors_[i]) ? ~0u : 0;
      anyTag |= colors_[i] &= keep;
      everyTag &= colors_[i];
      inked += pixels_[i] &= keep;
    }
    sums_.inked += inked;
    if (mono_) return WeighMono(count);
    if (const uint32_t tag = anyTag >> kTagShift; tag == everyTag >> kTagShift) {
      return WeighColor(TablesOfOneTag{tables_.luts[tag]->data(), tables_.blackWeights[tag]}, count);
    }
    WeighColor(TablesByTag{tables_}, count);
  }

 private:
  uint64_t BlackWeight(Pixel color, uint32_t level) const { return (*tables_.blackWeights[color >> kTagShift])[level]; }

  void WeighMono(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const Pixel color = colors_[i];
      sums_.black += pixels_[i] * BlackWeight(color, (5 * Red(color) + 9 * Green(color) + 2 * Blue(color)) >> 4);
    }
  }

  // Finds the colours that the cache holds, and lists the others in `missed`. Returns how many were missed.
  size_t LookUp(size_t count, Batch& slots, Batch& missed, Batch& missedColors, WeightBatch& weights) const {
    size_t misses = 0;
    for (size_t i = 0; i < count; ++i) {
      slots[i] = WeightCache::SlotOf(colors_[i]);
      weights[i] = cache_.weights(slots[i]);
      missed[misses] = static_cast<uint32_t>(i);
      misses += !cache_.Holds(slots[i], colors_[i]);
    }
    for (size_t j = 0; j < misses; ++j) missedColors[j] = colors_[missed[j]];
    return misses;
  }

  // Interpolates the colours that the cache missed, which keeps their weights, and gives those in the order missed.
  template <typename Tables>
  void WeighMissed(const Tables& tables, size_t count, size_t misses, const Batch& slots, const Batch& missed,
                   const Batch& missedColors, WeightBatch& missedWeights) {
    Batch inks;
    InterpolateTetrahedral(tables, wide_, missedColors, misses, inks);
    size_t colorsMissed = 0;
    for (size_t j = 0; j < misses; ++j) {
      missedWeights[j] = PackWeights(tables, missedColors[j], inks[j]);
      colorsMissed += cache_.Keep(slots[missed[j]], missedColors[j], missedWeights[j]);
    }
    cache_.Answered(colorsMissed, count);
  }

  // Photographs hardly repeat a colour; the cache rests there, and costs next to nothing. The way without it is kept
  // apart, whole, since mixing the two ways slows both.
  template <typename Tables>
  void WeighColor(const Tables& tables, size_t count) {
    Batch inks;
    if (!cache_.Asked()) {
      InterpolateTetrahedral(tables, wide_, colors_, count, inks);
#if defined(__x86_64__)
      // Mixed tags are rare among the colours of photographs.
      if constexpr (std::is_same_v<Tables, TablesOfOneTag>) {
        if (wide_) return WeighInterpolatedWide(*tables.blackWeights, pixels_, inks, count, sums_);
      }
#endif
      WeighInterpolated(tables, count, inks);
      return;
    }
    Batch slots, missed, missedColors;
    WeightBatch weights;
#if defined(__x86_64__)
    // What the cache holds is added as it is found, the rest once it is weighed.
    if (wide_) {
      const size_t misses = AddHeldWeightsWide(cache_.cache(), colors_, pixels_, count, slots, missed, sums_);
      for (size_t j = 0; j < misses; ++j) missedColors[j] = colors_[missed[j]];
      WeighMissed(tables, count, misses, slots, missed, missedColors, weights);
      // The missed colours' pixels take the place of their indices, which are no longer needed.
      for (size_t j = 0; j < misses; ++j) missed[j] = pixels_[missed[j]];
      return AddWeightsWide(missed, weights, misses, sums_);
    }
#endif
    const size_t misses = LookUp(count, slots, missed, missedColors, weights);
    WeightBatch missedWeights;
    WeighMissed(tables, count, misses, slots, missed, missedColors, missedWeights);
    for (size_t j = 0; j < misses; ++j) weights[missed[j]] = missedWeights[j];
    DotSums sums = sums_;  // A copy can stay in registers.
    for (size_t i = 0; i < count; ++i) {
      const uint64_t pixels = pixels_[i];
      sums.cyan += pixels * (weights[i] & 0xFFFF);
      sums.magenta += pixels * (weights[i] >> 16 & 0xFFFF);
      sums.yellow += pixels * (weights[i] >> 32 & 0xFFFF);
      sums.black += pixels * (weights[i] >> 48);
    }
    sums_ = sums;
  }

  template <typename Tables>
  void WeighInterpolated(const Tables& tables, size_t count, const Batch& inks) {
    DotSums sums = sums_;  // A copy can stay in registers.
    for (size_t i = 0; i < count; ++i) {
      const uint64_t pixels = pixels_[i];
      sums.cyan += pixels * DotWeightCyan[inks[i] & 0xFF];
      sums.magenta += pixels * DotWeightMagenta[inks[i] >> 8 & 0xFF];
      sums.yellow += pixels * DotWeightYellow[inks[i] >> 16 & 0xFF];
      sums.black += pixels * tables.BlackWeights(colors_[i])[inks[i] >> 24];
    }
    sums_ = sums;
  }

  const InkTables tables_;
  const bool mono_;
  const bool wide_;  // Whether the processor can take many colours and runs at once.
  DotSums& sums_;
  size_t count_ = 0;
  Batch colors_;
  Batch pixels_;
  WeightCache cache_;
};

// Counts the blocks of panels one after another, and single pixels that stand for others. Pixels may lie at any
// alignment.
class BlockCounter {
  // Whether a block's pixels are weighed with their own tags, or all with the one that the caller gives.
  enum class Tags { kOwn, kGiven };

 public:
  BlockCounter(CountMode mode, DotSums& sums, InkWeightCache& cache) : scale_(mode, sums, cache) {}

  void Add(const uint8_t* block, uint32_t times) {
    if (!TallyIfPlain<Tags::kOwn>(block, 0, times)) AddRuns<Tags::kOwn>(block, 0, times);
  }

  // Takes a whole block whose every pixel has this tag, shifted into place, whatever its fourth bytes hold. It is read
  // where it lies, and its pixels get their tag only as they go on the scale.
  void AddRetagged(const uint8_t* block, Pixel tag, uint32_t times) {
    if (!TallyIfPlain<Tags::kGiven>(block, tag, times)) AddRuns<Tags::kGiven>(block, tag, times);
  }

  // A pixel with its tag, which stands for at most kMostAtOnce.
  void AddPixel(Pixel pixel, uint32_t times) {
    scale_.Reserve(1);
    scale_.AddReserved(pixel, times);
    Hold(times);
  }

  // Ends a panel of so many pixels, at most kMostAtOnce: its tally goes on the scale.
  void Settle(uint64_t pixels) {
    scale_.Reserve(1);
    scale_.AddReserved(color_, std::exchange(colorCount_, 0));
    Hold(pixels);
  }

  // Adds what is on the scale to the sums.
  void Finish() {
    Settle(0);
    scale_.Weigh();
  }

  static constexpr uint64_t kMostAtOnce = uint64_t{1} << 28;

 private:
  // Photographs, gradients and most blocks of an image end in a colour that is not the one seen last; that is seen
  // before any pass over the block.
  template <Tags kTags>
  bool TallyIfPlain(const uint8_t* block, Pixel tag, uint32_t times) {
    const auto at = [&](int x) {
      return kTags == Tags::kGiven ? (PixelAt(block, x) & kColorBits) | tag : PixelAt(block, x);
    };
    const auto strange = [this](Pixel pixel) { return pixel != color_ && IsCounted(pixel); };
    if (strange(at(kBlockPixels - 1)) || strange(at(0))) return false;
    // One sum for both counts halves the work of adding up the vector's lanes.
    constexpr uint32_t kStranger = 1 << 16;
    uint32_t tally = 0;
    for (int x = 0; x < kBlockPixels; ++x) tally += at(x) == color_ ? 1 : IsCounted(at(x)) * kStranger;
    if (tally < kStranger) colorCount_ += tally * times;
    return tally < kStranger;
  }

  // Bit x is set where a run ends with pixel x. Pixels differ where the bits of `kept` do.
  static uint64_t RunEnds(const uint8_t* block, Pixel kept) {
    const auto changes = [block, kept](int first) {
      uint32_t bits = 0;
      for (int i = 0; i < 32; ++i) {
        bits |= uint32_t{((PixelAt(block, first + i) ^ PixelAt(block, first + i + 1)) & kept) != 0} << i;
      }
      return uint64_t{bits} << first;
    };
    return changes(0) | changes(31) | uint64_t{1} << 63;
  }

  // Photographs have runs of a pixel or two, and there weighing each pixel costs less than taking the runs apart. A
  // retagged block is not copied with its tag first: read back at an offset of one pixel, a copy that was just stored
  // would stall every load.
  template <Tags kTags>
  void AddRuns(const uint8_t* block, Pixel tag, uint32_t times) {
    // Runs of a block's 64 pixels, at which two ways of weighing it cost about the same. Above this, weighing
    // each pixel costs less than taking the runs one at a time.
    constexpr int kMostRuns = 40;
    // The same where runs are taken apart eight pixels at a time, which costs nearly the same for any number of them:
    // the pixels are weighed one by one only where hardly any two neighbours are equal.
    constexpr int kMostRunsPacked = 56;
    // Below this, runs taken one at a time cost less than the block's eight steps of taking them apart.
    constexpr int kFewestPacked = 12;
    constexpr Pixel kKept = kTags == Tags::kGiven ? kColorBits : ~Pixel{0};
    scale_.Reserve(kBlockPixels + 1);
    scale_.AddReserved(color_, std::exchange(colorCount_, 0));
    uint64_t ends = RunEnds(block, kKept);
    const bool packs = scale_.PacksRuns();
    if (const int runs = std::popcount(ends); runs > (packs ? kMostRunsPacked : kMostRuns)) {
      scale_.AddReservedPixels(block, kKept, tag, times);
    } else if (runs >= kFewestPacked && packs) {
      scale_.AddReservedRuns(block, ends, kKept, tag, times);
    } else {
      for (int previous = -1; ends != 0; ends &= ends - 1) {
        const int end = std::countr_zero(ends);
        scale_.AddReserved((PixelAt(block, end) & kKept) | tag, (end - std::exchange(previous, end)) * times);
      }
    }
    color_ = scale_.LastCounted();
  }

  // The scale sums its pixels in 32 bits, and so is emptied before it may hold 2^32 of them.
  void Hold(uint64_t pixels) {
    held_ += pixels;
    if (held_ < (uint64_t{1} << 32) - kMostAtOnce) return;
    scale_.Weigh();
    held_ = 0;
  }

  RunScale scale_;
  // The counted colour seen last, and how many of its pixels are not on the scale yet.
  Pixel color_ = 0;
  uint32_t colorCount_ = 0;
  uint64_t held_ = 0;  // At most, on the scale.
};

constexpr int kTagBits = 2;
constexpr int kTagsPerWord = 32 / kTagBits;

// Some pixels of one row of a bitmap, from the start of a block on.
struct Stretch {
  const uint8_t* pixels;
  const uint32_t* tags;  // Null when they are in the pixels.
  size_t count;

  static Stretch OfRow(const BitmapDesc& bitmap, size_t y) {
    return {bitmap.pixels + y * bitmap.rowBytes, bitmap.tagPlane ? bitmap.tagPlane + y * bitmap.tagRowWords : nullptr,
            ToSize(bitmap.width)};
  }

  Stretch Part(size_t x, size_t length) const {
    return {pixels + x * sizeof(Pixel), tags ? tags + x / kTagsPerWord : nullptr, length};
  }

  size_t tagBytes() const { return (count + kTagsPerWord - 1) / kTagsPerWord * sizeof *tags; }

  bool TagsEqual(const Stretch& other) const { return !tags || std::memcmp(tags, other.tags, tagBytes()) == 0; }
};

bool EqualRows(const Stretch& a, const Stretch& b) {
  return a.TagsEqual(b) && std::memcmp(a.pixels, b.pixels, a.count * sizeof(Pixel)) == 0;
}

// The next three take at most a block. A memcmp of that size would be compiled to scalar code.
bool EqualBlocks(const Stretch& a, const Stretch& b) {
  if (!a.TagsEqual(b)) return false;
  Pixel differences = 0;
  for (size_t x = 0; x < a.count; ++x) differences |= PixelAt(a.pixels, x) ^ PixelAt(b.pixels, x);
  return differences == 0;
}

bool IsUntagged(const Stretch& stretch) {
  static constexpr uint32_t kNone[kBlockPixels / kTagsPerWord] = {};
  return stretch.tags && std::memcmp(stretch.tags, kNone, stretch.tagBytes()) == 0;
}

// The tag of every pixel of a whole block whose tags are in a plane and all the same, shifted into place; otherwise
// kUncounted.
Pixel CommonTag(const Stretch& block) {
  constexpr uint32_t kEveryPixel = 0x55555555;  // The tag plane's 1 for each pixel of a word.
  if (!block.tags || block.count < kBlockPixels) return kUncounted;
  // Text and the edges of shapes mix tags; most such blocks differ in their halves, so that is seen first.
  uint64_t halves[2];
  static_assert(sizeof halves == kBlockPixels / kTagsPerWord * sizeof *block.tags);
  std::memcpy(halves, block.tags, sizeof halves);
  if (halves[0] != halves[1]) return kUncounted;
  const uint32_t word = static_cast<uint32_t>(halves[0]), tag = word & 3;
  const bool common = halves[0] >> 32 == word && word == tag * kEveryPixel;
  return common && tag != 0 ? (tag - 1) << kTagShift : kUncounted;
}

// A whole block with the tags in its pixels, which is made in `room` unless the stretch is that already.
const uint8_t* AsBlock(Stretch stretch, Block& room) {
  std::array<uint32_t, kBlockPixels / kTagsPerWord> tags = {};
  if (stretch.tags) std::memcpy(tags.data(), stretch.tags, stretch.tagBytes());
  Block padded;
  if (stretch.count < kBlockPixels) {
    Block& block = stretch.tags ? padded : room;
    block.fill(kUncounted);
    stretch.pixels =
        static_cast<const uint8_t*>(std::memcpy(block.data(), stretch.pixels, stretch.count * sizeof(Pixel)));
  }
  if (!stretch.tags) return stretch.pixels;
  for (size_t word = 0; word < tags.size(); ++word) {
#pragma GCC unroll 1  // Unrolled, the loop would no longer be seen as one shift of a vector.
    for (uint32_t i = 0; i < kTagsPerWord; ++i) {
      const size_t x = word * kTagsPerWord + i;
      const uint32_t tag = (tags[word] << (kTagBits * i) >> (32 - kTagBits)) - 1;
      room[x] = (PixelAt(stretch.pixels, x) & kColorBits) | tag << kTagShift;
    }
  }
  return reinterpret_cast<const uint8_t*>(room.data());
}

// Bitmaps are counted in panels of at most this many pixels each way, so that 32 bits hold any number of pixels.
constexpr size_t kPanelSide = 1 << 14;
static_assert(kPanelSide * kPanelSide <= BlockCounter::kMostAtOnce);

// A band's cells come as many small panels, so only the columns in use are cleared.
INKCOUNT_VECTOR_CLONES void CountPanel(BlockCounter& counter, const BitmapDesc& bitmap, size_t left, size_t top) {
  const size_t width = std::min(bitmap.width - left, kPanelSide);
  const size_t bottom = std::min<size_t>(bitmap.height, top + kPanelSide);
  const auto rowAt = [&](size_t y) { return Stretch::OfRow(bitmap, y).Part(left, width); };
  std::array<uint32_t, kPanelSide / kBlockPixels> standsFor;  // How many blocks, in each column.
  std::fill_n(standsFor.begin(), (width + kBlockPixels - 1) / kBlockPixels, 0);
  for (size_t y = top, next; y < bottom; y = next) {
    const Stretch row = rowAt(y);
    for (next = y + 1; next < bottom && EqualRows(rowAt(next), row);) ++next;
    const Stretch below = rowAt(std::min(next, bottom - 1));
    const auto countBlock = [&](size_t x, size_t count) {
      const Stretch block = row.Part(x, count);
      if (IsUntagged(block)) return;
      uint32_t& times = standsFor[x / kBlockPixels];
      times += static_cast<uint32_t>(next - y);
      if (next < bottom && EqualBlocks(block, below.Part(x, count))) return;
      if (const Pixel tag = CommonTag(block); tag != kUncounted) {
        counter.AddRetagged(block.pixels, tag, std::exchange(times, 0));
        return;
      }
      Block room;
      counter.Add(AsBlock(block, room), std::exchange(times, 0));
    };
    size_t x = 0;
    for (; x + kBlockPixels <= width; x += kBlockPixels) countBlock(x, kBlockPixels);
    if (x < width) countBlock(x, width - x);
  }
  counter.Settle((bottom - top) * width);
}

bool CanCount(CountMode mode, const BitmapDesc& bitmap) {
  return Counts(mode) && bitmap.bitsPerPixel == BitmapDesc::kBitsPerPixel && bitmap.pixels && bitmap.width >= 1 &&
         bitmap.height >= 1;
}

void CountPanels(BlockCounter& counter, const BitmapDesc& bitmap) {
  for (size_t top = 0; top < ToSize(bitmap.height); top += kPanelSide) {
    for (size_t left = 0; left < ToSize(bitmap.width); left += kPanelSide) CountPanel(counter, bitmap, left, top);
  }
}

// Drops the fractions, and returns how many pixels are tagged and not white.
uint64_t AddDots(InkCounters& counters, const DotSums& sums) {
  counters.cyan += sums.cyan >> counters.fractionBits;
  counters.magenta += sums.magenta >> counters.fractionBits;
  counters.yellow += sums.yellow >> counters.fractionBits;
  counters.black += sums.black >> counters.fractionBits;
  return sums.inked;
}

// The pixel with its tag in the fourth byte.
Pixel TaggedPixelAt(const BitmapDesc& bitmap, size_t x, size_t y) {
  const Pixel pixel = PixelAt(bitmap.pixels + y * bitmap.rowBytes, x);
  if (!bitmap.tagPlane) return pixel;
  const uint32_t word = bitmap.tagPlane[y * bitmap.tagRowWords + x / kTagsPerWord];
  const uint32_t tag = (word << (kTagBits * (x % kTagsPerWord)) >> (32 - kTagBits)) - 1;
  return (pixel & kColorBits) | tag << kTagShift;
}

}  // namespace

uint64_t CountInkDots(CountMode mode, InkCounters& counters, const BitmapDesc& bitmap) {
  if (!CanCount(mode, bitmap)) return 0;
  DotSums sums;
  BlockCounter counter(mode, sums, counters.cache);
  CountPanels(counter, bitmap);
  counter.Finish();
  return AddDots(counters, sums);
}

// All the pieces of the band go on one scale: a band of text brings hundreds of them, many of a few pixels.
uint64_t CountInkDotsInCells(CountMode mode, InkCounters& counters, int32_t x, int32_t y, const BitmapDesc& band,
                             const DLReach& cells) {
  if (!CanCount(mode, band)) return 0;
  DotSums sums;
  BlockCounter counter(mode, sums, counters.cache);
  const PixelBox box = PixelBox::FromSize(x, y, band.width, band.height);
  cells.ForEachBox(box, [&](const PixelBox& part) {
    CountPanels(counter, band.Window(part.x0 - x, part.y0 - y, part.width(), part.height()));
  });
  cells.ForEachUniform(box, [&](const PixelBox& part, int32_t sampleX, int32_t sampleY) {
    const Pixel pixel = TaggedPixelAt(band, ToSize(sampleX - x), ToSize(sampleY - y));
    for (uint64_t area = SizeProduct(part.width(), part.height()); area > 0;) {
      const auto times = static_cast<uint32_t>(std::min(area, BlockCounter::kMostAtOnce));
      counter.AddPixel(pixel, times);
      area -= times;
    }
  });
  counter.Finish();
  return AddDots(counters, sums);
}

// Hosts compare coverages with stored ones, so the divisor keeps its truncation: it loses four bits for every four by
// which the pixel count exceeds 16 bits.
int32_t Coverage(uint64_t inked, uint64_t pixels) {
  if (pixels == 0) return 0;
  int dropped = 0;
  while (dropped < 16 && pixels >> dropped >= 1 << 16) dropped += 4;
  return static_cast<int32_t>((inked << (16 - dropped)) / (pixels >> dropped));
}

}  // namespace inkcount
