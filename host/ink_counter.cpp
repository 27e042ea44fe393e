// The counter sees every pixel of every page, and a loop that decides pixel by pixel spends its time on mispredicted
// branches. So rows are cut into blocks, and a block takes the first of three ways that fits:
//
//   1. Paper and text: it holds nothing but uncounted pixels and the colour seen last. Vector compares tally it.
//   2. Enlarged images, gradients: it equals the block weighed last in its column, whose sums are added again.
//   3. It is packed into runs of one colour, and each run is weighed once.
//
// Carrying each row's remainder into the next is the same as dropping the fraction once, from the sum of all rows.
#include "host/ink_counter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstring>

#include "host/ink_tables.h"
#include "xpsrip/base/bytes.h"
#include "xpsrip/base/status.h"
#include "xpsrip/base/vectorize.h"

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

constexpr bool IsCounted(Pixel pixel) {
  return (pixel >> kTagShift < kTagCount) & ((pixel & kColorBits) != kColorBits);
}

// Cyan, magenta, yellow and black side by side.
using InkBytes = uint8_t __attribute__((vector_size(4)));
using InkLevels = uint16_t __attribute__((vector_size(8)));
using InkWeights = uint32_t __attribute__((vector_size(16)));
constexpr int kCyan = 0, kMagenta = 1, kYellow = 2, kBlack = 3, kInks = 4;

// Both indexed by tag.
struct InkTables {
  std::array<const InkLut*, kTagCount> luts = {&InkLut1, &InkLut2, &InkLut3};
  std::array<const ToneCurve*, kTagCount> blackCurves = {&ToneCurveNormal, &ToneCurveText, &ToneCurveNormal};
};

InkTables SelectTables(CountMode mode) {
  InkTables tables;
  const SaveMode save = SaveModeOf(mode);
  const bool maximum = save == SaveMode::kMax;
  const InkLut* savingBlackOnly = maximum ? &InkLut7 : &InkLut5;
  if (FamilyOf(mode) == CountMode::kColorBlackOption) {
    tables.luts[ToNumber(PixelTag::kImage)] = save == SaveMode::kOff ? &InkLut0 : savingBlackOnly;
  } else if (save != SaveMode::kOff && IsMono(mode)) {
    tables.blackCurves.fill(maximum ? &ToneCurveSaveMax : &ToneCurveSave);
  } else if (save != SaveMode::kOff) {
    tables.luts = {maximum ? &InkLut6 : &InkLut4, savingBlackOnly, savingBlackOnly};
  }
  return tables;
}

// The tetrahedron that holds a colour runs from the cell's near corner along the axis of the largest fraction, then of
// the middle one, then of the smallest, to the far corner. Packing each axis's stride under its fraction sorts both at
// once, without a branch; which way a tie falls does not matter, since the corner between equal fractions has weight 0.
InkLevels InterpolateTetrahedral(const InkLut& lut, uint32_t red, uint32_t green, uint32_t blue) {
  using Lut = ColorLutDesc;
  constexpr uint32_t kFraction = Lut::kGridStep - 1, kStrideBits = 16, kStride = (1 << kStrideBits) - 1;
  const uint32_t r = (red & kFraction) << kStrideBits | Lut::kStrideRed;
  const uint32_t g = (green & kFraction) << kStrideBits | Lut::kStrideGreen;
  const uint32_t b = (blue & kFraction) << kStrideBits | Lut::kStrideBlue;
  const uint32_t largest = std::max({r, g, b}), smallest = std::min({r, g, b});
  const uint32_t middle = r + g + b - largest - smallest;

  const uint8_t* near = &lut[(red >> Lut::kShift) * Lut::kStrideRed + (green >> Lut::kShift) * Lut::kStrideGreen +
                             (blue >> Lut::kShift) * Lut::kStrideBlue];
  const uint8_t* far = near + Lut::kStrideRed + Lut::kStrideGreen + Lut::kStrideBlue;
  const auto share = [](const uint8_t* corner, uint32_t weight) {
    return __builtin_convertvector(LoadUnaligned<InkBytes>(corner), InkLevels) * static_cast<uint16_t>(weight);
  };
  const uint32_t f1 = largest >> kStrideBits, f2 = middle >> kStrideBits, f3 = smallest >> kStrideBits;
  const InkLevels sum = share(near, Lut::kGridStep - f1) + share(near + (largest & kStride), f1 - f2) +
                        share(far - (smallest & kStride), f2 - f3) + share(far, f3);
  return (sum + static_cast<uint16_t>(kFraction)) >> Lut::kShift;
}

// The dot weights of a counted pixel.
template <bool Mono>
InkWeights Weigh(const InkTables& tables, Pixel pixel) {
  const uint32_t tag = pixel >> kTagShift, red = pixel >> 16 & 0xFF, green = pixel >> 8 & 0xFF, blue = pixel & 0xFF;
  const ToneCurve& curve = *tables.blackCurves[tag];
  if constexpr (Mono) {
    return InkWeights{0, 0, 0, DotWeightBlack[curve[(5 * red + 9 * green + 2 * blue) >> 4]]};
  } else {
    const InkLevels ink = InterpolateTetrahedral(*tables.luts[tag], red, green, blue);
    return InkWeights{DotWeightCyan[ink[kCyan]], DotWeightMagenta[ink[kMagenta]], DotWeightYellow[ink[kYellow]],
                      DotWeightBlack[curve[ink[kBlack]]]};
  }
}

struct DotSums {
  void Add(InkWeights each, uint64_t times) {
    for (int ink = 0; ink < kInks; ++ink) weights[ink] += each[ink] * times;
  }

  std::array<uint64_t, kInks> weights = {};
  uint64_t inked = 0;
};

template <bool Mono>
class BlockCounter {
 public:
  explicit BlockCounter(const InkTables& tables) : tables_(tables) {}

  // `pixels` is a whole block, at any alignment.
  void Add(const uint8_t* pixels, size_t column) {
    if (TallyIfPlain(pixels)) return;
    const size_t slot = column % kColumns;
    Weighed& weighed = weighed_[slot];
    if (!known_[slot] || std::memcmp(weighed.pixels.data(), pixels, sizeof(Block)) != 0) {
      known_[slot] = true;
      std::memcpy(weighed.pixels.data(), pixels, sizeof(Block));
      WeighRuns(weighed);
    }
    sums_.Add(weighed.weights, 1);
    sums_.inked += weighed.inked;
    if (weighed.inked) Follow(weighed.lastColor, weighed.lastWeights);
  }

  DotSums Finish() {
    Follow(color_, colorWeights_);
    return sums_;
  }

 private:
  static constexpr size_t kColumns = 128;

  struct Weighed {
    Block pixels;
    InkWeights weights;
    InkWeights lastWeights;
    Pixel lastColor;
    uint32_t inked;
  };

  bool TallyIfPlain(const uint8_t* pixels) {
    // One sum for both counts halves the work of adding up the vector's lanes.
    constexpr uint32_t kStranger = 1 << 16;
    uint32_t tally = 0;
    for (int i = 0; i < kBlockPixels; ++i) {
      const auto pixel = LoadUnaligned<Pixel>(pixels + i * sizeof(Pixel));
      tally += pixel == color_ ? 1 : IsCounted(pixel) * kStranger;
    }
    if (tally < kStranger) colorCount_ += tally;
    return tally < kStranger;
  }

  void WeighRuns(Weighed& block) const {
    std::array<uint8_t, kBlockPixels + 1> starts;
    int runs = 0;
    Pixel previous = ~block.pixels[0];
    for (int i = 0; i < kBlockPixels; ++i) {
      starts[runs] = static_cast<uint8_t>(i);
      runs += block.pixels[i] != previous;
      previous = block.pixels[i];
    }
    starts[runs] = kBlockPixels;

    InkWeights sum = {}, weights = {};
    uint32_t inked = 0;
    Pixel color = kUncounted;
    for (int run = 0; run < runs; ++run) {
      const Pixel pixel = block.pixels[starts[run]];
      if (!IsCounted(pixel)) continue;
      if (pixel != color) weights = Weigh<Mono>(tables_, color = pixel);
      const uint32_t length = starts[run + 1] - starts[run];
      sum += weights * length;
      inked += length;
    }
    block.weights = sum;
    block.inked = inked;
    block.lastColor = color;
    block.lastWeights = weights;
  }

  void Follow(Pixel color, InkWeights weights) {
    sums_.Add(colorWeights_, colorCount_);
    sums_.inked += colorCount_;
    color_ = color;
    colorWeights_ = weights;
    colorCount_ = 0;
  }

  const InkTables tables_;
  DotSums sums_;

  // The counted colour seen last, and how many of its pixels are not in the sums yet.
  Pixel color_ = 0;
  InkWeights colorWeights_ = Weigh<Mono>(tables_, color_);
  uint64_t colorCount_ = 0;

  std::bitset<kColumns> known_;
  std::array<Weighed, kColumns> weighed_;
};

constexpr int kTagBits = 2;
constexpr int kTagsPerWord = 32 / kTagBits;
using BlockTags = std::array<uint32_t, kBlockPixels / kTagsPerWord>;

void MergeTagPlane(const uint8_t* pixels, const BlockTags& tags, Block& merged) {
  for (size_t word = 0; word < tags.size(); ++word) {
#pragma GCC unroll 1  // Unrolled, the loop would no longer be seen as one shift of a vector.
    for (uint32_t i = 0; i < kTagsPerWord; ++i) {
      const size_t x = word * kTagsPerWord + i;
      const uint32_t tag = (tags[word] << (kTagBits * i) >> (32 - kTagBits)) - 1;
      merged[x] = (LoadUnaligned<Pixel>(pixels + x * sizeof(Pixel)) & kColorBits) | tag << kTagShift;
    }
  }
}

// Counts `count` pixels, at most a block, from column x of a row.
template <bool Mono>
void CountStretch(BlockCounter<Mono>& counter, const uint8_t* row, const uint32_t* tagRow, size_t x, size_t count) {
  const uint8_t* pixels = row + x * sizeof(Pixel);
  BlockTags tags = {};
  if (tagRow) {
    std::memcpy(tags.data(), tagRow + x / kTagsPerWord, (count + kTagsPerWord - 1) / kTagsPerWord * sizeof(uint32_t));
    if ((tags[0] | tags[1] | tags[2] | tags[3]) == 0) return;
  }
  Block padded, merged;
  if (count < kBlockPixels) {
    padded.fill(kUncounted);
    pixels = static_cast<const uint8_t*>(std::memcpy(padded.data(), pixels, count * sizeof(Pixel)));
  }
  if (tagRow) {
    MergeTagPlane(pixels, tags, merged);
    pixels = reinterpret_cast<const uint8_t*>(merged.data());
  }
  counter.Add(pixels, x / kBlockPixels);
}

template <bool Mono>
DotSums CountDots(const InkTables& tables, const BitmapDesc& bitmap) {
  BlockCounter<Mono> counter(tables);
  const auto width = static_cast<size_t>(bitmap.width);
  for (size_t y = 0; y < static_cast<size_t>(bitmap.height); ++y) {
    const uint8_t* row = bitmap.pixels + y * bitmap.rowBytes;
    const uint32_t* tagRow = bitmap.tagPlane ? bitmap.tagPlane + y * bitmap.tagRowWords : nullptr;
    size_t x = 0;
    for (; x + kBlockPixels <= width; x += kBlockPixels) CountStretch(counter, row, tagRow, x, kBlockPixels);
    if (x < width) CountStretch(counter, row, tagRow, x, width - x);
  }
  return counter.Finish();
}

INKCOUNT_VECTOR_CLONES DotSums CountMonoDots(const InkTables& tables, const BitmapDesc& bitmap) {
  return CountDots<true>(tables, bitmap);
}

INKCOUNT_VECTOR_CLONES DotSums CountColorDots(const InkTables& tables, const BitmapDesc& bitmap) {
  return CountDots<false>(tables, bitmap);
}

}  // namespace

uint64_t CountInkDots(CountMode mode, InkCounters& counters, const BitmapDesc& bitmap) {
  if (!Counts(mode) || bitmap.bitsPerPixel != BitmapDesc::kBitsPerPixel) return 0;
  if (!bitmap.pixels || bitmap.width < 1 || bitmap.height < 1) return 0;
  const InkTables tables = SelectTables(mode);
  const DotSums sums = IsMono(mode) ? CountMonoDots(tables, bitmap) : CountColorDots(tables, bitmap);
  counters.cyan += sums.weights[kCyan] >> counters.fractionBits;
  counters.magenta += sums.weights[kMagenta] >> counters.fractionBits;
  counters.yellow += sums.weights[kYellow] >> counters.fractionBits;
  counters.black += sums.weights[kBlack] >> counters.fractionBits;
  return sums.inked;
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
