// One formula covers every kind of group (CompositePixel). It costs a division a sample, so the normal mode, which is
// all that XPS uses, has a second path with the same results: it skips empty stretches, copies opaque ones, and takes
// the rest in short blocks of branch-free loops that the compiler vectorises.
#include "xpsrip/dl/group/composite.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "xpsrip/base/vectorize.h"

namespace inkcount {
namespace {

constexpr int kBlock = 128;  // Pixels.

// Cuts a run into stretches of alpha 0, stretches of alpha 255, and blocks of anything that start with neither.
template <typename Empty, typename Opaque, typename Mixed>
void ForEachStretch(DLXLevels alpha, int count, Empty empty, Opaque opaque, Mixed mixed) {
  for (int at = 0, length; at < count; at += length) {
    const uint8_t first = alpha[at];
    length = count - at;
    if (first != 0 && first != kDLXFull) {
      length = std::min(length, kBlock);
      mixed(at, length);
      continue;
    }
    if (alpha.row) length = DLXEqualRun(alpha.row + at, length);
    first == 0 ? empty(at, length) : opaque(at, length);
  }
}

void LeaveAlone(int, int) {}

void Accumulate(uint8_t* __restrict plane, DLXLevels levels, int count) {
  if (levels.row) {
    for (int i = 0; i < count; ++i) plane[i] = DLXUnion(plane[i], levels.row[i]);
  } else {
    for (int i = 0; i < count; ++i) plane[i] = DLXUnion(plane[i], levels.constant);
  }
}

using ByteVector = uint8_t __attribute__((vector_size(16)));

// Repeats each level for the samples of its pixel, with one shuffle for every sixteen samples. The last few levels are
// taken through a copy, so that nothing beyond them is read or written.
template <int Channels>
void SpreadByShuffles(uint8_t* __restrict samples, const uint8_t* levels, int count) {
  static_assert(Channels == 3 || Channels == 4);
  const auto spread = [](const uint8_t* sixteen, uint8_t* out) {
    ByteVector in;
    std::memcpy(&in, sixteen, sizeof in);
    if constexpr (Channels == 3) {
      const ByteVector repeated[] = {
          __builtin_shufflevector(in, in, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5),
          __builtin_shufflevector(in, in, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10),
          __builtin_shufflevector(in, in, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)};
      std::memcpy(out, repeated, sizeof repeated);
    } else {
      const ByteVector repeated[] = {
          __builtin_shufflevector(in, in, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3),
          __builtin_shufflevector(in, in, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7),
          __builtin_shufflevector(in, in, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11),
          __builtin_shufflevector(in, in, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15)};
      std::memcpy(out, repeated, sizeof repeated);
    }
  };
  int done = 0;
  for (; count - done >= 16; done += 16) spread(levels + done, samples + done * Channels);
  if (done == count) return;
  uint8_t last[16] = {};
  uint8_t lastSamples[16 * Channels];
  std::memcpy(last, levels + done, count - done);
  spread(last, lastSamples);
  std::memcpy(samples + done * Channels, lastSamples, (count - done) * Channels);
}

DLXLevels From(DLXLevels levels, int first) { return {levels.row ? levels.row + first : nullptr, levels.constant}; }

template <typename Sample, int Channels>
struct Kernels {
  using Run = DLXRun<Sample>;
  static constexpr Sample kMax = std::numeric_limits<Sample>::max();
  static constexpr int kBlockSamples = kBlock * std::max(Channels, 1);

  static void Copy(Sample* to, const Sample* from, int count) {
    if constexpr (Channels > 0) std::memcpy(to, from, sizeof(Sample) * Channels * count);
  }

  // Repeats each pixel's level for its samples, so that the loops over samples need no shuffles.
  static void Spread(uint8_t* __restrict samples, DLXLevels levels, int count) {
    if (!levels.row || DLXEqualRun(levels.row, count) == count) {
      std::memset(samples, levels[0], Channels * count);
      return;
    }
    if constexpr (Channels == 3 || Channels == 4) {
      SpreadByShuffles<Channels>(samples, levels.row, count);
    } else {
      for (int i = 0; i < count; ++i) {
        for (int c = 0; c < Channels; ++c) samples[i * Channels + c] = levels.row[i];
      }
    }
  }

  // Which of the two colours of a mix takes the share that it is given of each pixel; the other takes the rest.
  enum class ShareOf { kOther, kColor };

  // A block of colours mixed with others.
  template <ShareOf kShare>
  static void Mix(Sample* __restrict color, const Sample* other, DLXLevels share, int count) {
    using Wide = std::conditional_t<sizeof(Sample) == 1, uint16_t, uint32_t>;
    uint8_t weights[kBlockSamples];
    Spread(weights, share, count);
    for (int i = 0; i < count * Channels; ++i) {
      const uint8_t weight = kShare == ShareOf::kColor ? kDLXFull - weights[i] : weights[i];
      const auto sum = static_cast<Wide>(Wide{other[i]} * weight + Wide{color[i]} * (kDLXFull - weight));
      color[i] = static_cast<Sample>(sum / kDLXFull);
    }
  }

  // A block of the source over translucent colours. Numerator and denominator are exact in Real, and a quotient in
  // range is further from the next whole number than Real's rounding reaches, so this is the integer division. With
  // 8-bit samples the numerator, at most 255^3, is summed as a whole number and converted once.
  static void Divide(Sample* __restrict color, const Sample* source, DLXLevels alpha, const uint8_t* before,
                     const uint8_t* after, int count) {
    using Real = std::conditional_t<sizeof(Sample) == 1, float, double>;
    uint8_t added[kBlockSamples];
    uint8_t under[kBlockSamples];
    uint8_t total[kBlockSamples];
    Spread(added, alpha, count);
    Spread(under, {before}, count);
    Spread(total, {after}, count);
    for (int i = 0; i < count * Channels; ++i) {
      const auto sourceWeight = static_cast<uint16_t>(added[i] * kDLXFull);
      const auto keptWeight = static_cast<uint16_t>((kDLXFull - added[i]) * under[i]);
      const auto divisor = static_cast<uint16_t>(std::max<uint8_t>(total[i], 1) * kDLXFull);
      Real sum;
      if constexpr (sizeof(Sample) == 1) {
        sum = static_cast<Real>(int32_t{sourceWeight} * source[i] + int32_t{keptWeight} * color[i]);
      } else {
        sum = Real(sourceWeight) * source[i] + Real(keptWeight) * color[i];
      }
      color[i] = static_cast<Sample>(std::min<int32_t>(static_cast<int32_t>(sum / divisor), kMax));
    }
  }

  static void OverBlock(const Run& run, const Sample* source, DLXLevels alpha, int first, int count) {
    uint8_t* groupAlpha = run.alpha + first;
    if constexpr (Channels == 0) {
      Accumulate(groupAlpha, alpha, count);
    } else {
      const auto withBackdrop = [&](uint8_t* out) {
        std::memcpy(out, groupAlpha, count);
        if (run.backdropAlpha) Accumulate(out, {run.backdropAlpha + first}, count);
      };
      Sample* color = run.color + first * Channels;
      source += first * Channels;
      uint8_t before[kBlock];
      withBackdrop(before);
      Accumulate(groupAlpha, alpha, count);
      const bool uniform = DLXEqualRun(before, count) == count;
      if (uniform && before[0] == 0) return Copy(color, source, count);
      if (uniform && before[0] == kDLXFull) return Mix<ShareOf::kOther>(color, source, alpha, count);
      uint8_t after[kBlock];
      withBackdrop(after);
      Divide(color, source, alpha, before, after, count);
    }
  }

  // The normal mode without knockout.
  INKCOUNT_VECTOR_CLONES static void Over(const Run& run, const Sample* source, DLXLevels alpha) {
    const auto opaque = [&](int first, int count) {
      Copy(run.color + first * Channels, source + first * Channels, count);
      std::memset(run.alpha + first, kDLXFull, count);
    };
    const auto mixed = [&](int first, int count) { OverBlock(run, source, From(alpha, first), first, count); };
    ForEachStretch(alpha, run.count, LeaveAlone, opaque, mixed);
  }

  // A block over a background of 0 or of full scale in every sample, as paper is: its share b (255 - a) / 255 of
  // each sample is whole, so that only the colour's own share is to be worked out.
  enum class Paper { kZero, kFullScale };
  template <Paper kPaper>
  static void FadeOverPaper(Sample* __restrict color, DLXLevels alpha, int count) {
    using Wide = std::conditional_t<sizeof(Sample) == 1, uint16_t, uint32_t>;
    uint8_t weights[kBlockSamples];
    Spread(weights, alpha, count);
    for (int i = 0; i < count * Channels; ++i) {
      const Wide paper = kPaper == Paper::kFullScale ? Wide{kMax / kDLXFull} * (kDLXFull - weights[i]) : 0;
      color[i] = static_cast<Sample>(paper + static_cast<Wide>(Wide{color[i]} * weights[i]) / kDLXFull);
    }
  }

  INKCOUNT_VECTOR_CLONES static void Flatten(const Run& run, const Sample* background) {
    const auto empty = [&](int first, int count) { Copy(run.color + first * Channels, background, count); };
    const bool white = std::all_of(background, background + Channels, [](Sample s) { return s == kMax; });
    const bool black = std::all_of(background, background + Channels, [](Sample s) { return s == 0; });
    const auto mixed = [&](int first, int count) {
      Sample* color = run.color + first * Channels;
      if (white) return FadeOverPaper<Paper::kFullScale>(color, {run.alpha + first}, count);
      if (black) return FadeOverPaper<Paper::kZero>(color, {run.alpha + first}, count);
      Mix<ShareOf::kColor>(color, background, {run.alpha + first}, count);
    };
    ForEachStretch({run.alpha}, run.count, empty, LeaveAlone, mixed);
  }

  // Where the group's alpha is 255 or the backdrop's is 0 the factor is 0; where the group's is 0 nothing shows.
  static void RemoveBackdropBlock(const Run& run, int first, int count) {
    using Wide = std::conditional_t<sizeof(Sample) == 1, int32_t, int64_t>;
    uint8_t own[kBlockSamples];
    uint8_t behind[kBlockSamples];
    Spread(own, {run.alpha + first}, count);
    Spread(behind, {run.backdropAlpha + first}, count);
    Sample* __restrict color = run.color + first * Channels;
    const Sample* backdrop = run.backdropColor + first * Channels;
    for (int i = 0; i < count * Channels; ++i) {
      const float ratio = static_cast<float>(behind[i] * kDLXFull) / std::max<uint8_t>(own[i], 1);
      const Wide factor = static_cast<int32_t>(ratio) - behind[i];
      color[i] =
          static_cast<Sample>(std::clamp<Wide>(color[i] + (color[i] - backdrop[i]) * factor / kDLXFull, 0, kMax));
    }
  }

  INKCOUNT_VECTOR_CLONES static void RemoveBackdrop(const Run& run) {
    ForEachStretch({run.alpha}, run.count, LeaveAlone, LeaveAlone, [&](int first, int count) {
      if (!DLXAllZero(run.backdropAlpha + first, count)) RemoveBackdropBlock(run, first, count);
    });
  }

  // The run's colours show its own alpha ap over its backdrop's, b in all; the group's show union(ap, a). Taking the
  // backdrop out and compositing the rest at alpha as would give, in exact arithmetic, the mean of the two weighed
  // as x union(ap, a) and a x (1 - as) x b - as x (1 - a) x ap, in units of 255^3; neither is negative, as as <= a and
  // ap <= b. The weighed samples are exact in doubles, below 2^41. One division a pixel gives a quotient whose error
  // stays under 2^-35, while a quotient that is not whole lies at least 2^-24 from the next whole number; so lifted by
  // 2^-32, the quotient rounds down to that of the integer division.
  static void CompositeGroupBlock(const Run& run, const Sample* group, const uint8_t* groupAlpha, DLXLevels alpha,
                                  int first, int count) {
    double groupWeights[kBlock];
    double runWeights[kBlock];
    double inverses[kBlock];
    for (int i = 0; i < count; ++i) {
      const int32_t as = alpha[i], ap = run.alpha[first + i], a = groupAlpha[first + i];
      const int32_t b = run.backdropAlpha ? DLXUnion(run.backdropAlpha[first + i], ap) : ap;
      const int32_t groupWeight = as * DLXUnion(ap, a) * kDLXFull;
      int32_t runWeight = std::max(a * (kDLXFull - as) * b - as * (kDLXFull - a) * ap, 0);
      runWeight += (groupWeight + runWeight == 0);  // Where neither shows anything the colour stays.
      groupWeights[i] = groupWeight;
      runWeights[i] = runWeight;
      inverses[i] = 1.0 / (groupWeight + runWeight);
    }
    Accumulate(run.alpha + first, alpha, count);
    constexpr double kLift = 1.0 / (uint64_t{1} << 32);
    Sample* __restrict color = run.color + first * Channels;
    group += first * Channels;
    for (int i = 0; i < count; ++i) {
      for (int c = 0; c < Channels; ++c) {
        const int k = i * Channels + c;
        color[k] = static_cast<Sample>((groupWeights[i] * group[k] + runWeights[i] * color[k]) * inverses[i] + kLift);
      }
    }
  }

  // The same for 8-bit samples over a run without a backdrop, so that b = ap and both weights lose a factor of 255:
  // the weighed samples are exact in floats, and the quotient is the integer division, as at Divide.
  static void CompositeGroupAloneBlock(const Run& run, const Sample* group, const uint8_t* groupAlpha, DLXLevels alpha,
                                       int first, int count) {
    uint8_t added[kBlockSamples];
    uint8_t under[kBlockSamples];
    uint8_t own[kBlockSamples];
    Spread(added, alpha, count);
    Spread(under, {run.alpha + first}, count);
    Spread(own, {groupAlpha + first}, count);
    Accumulate(run.alpha + first, alpha, count);
    Sample* __restrict color = run.color + first * Channels;
    group += first * Channels;
    for (int i = 0; i < count * Channels; ++i) {
      const int32_t as = added[i], ap = under[i], a = own[i];
      const float groupWeight = as * DLXUnion(ap, a);
      float runWeight = std::max(ap * (a - as), 0);
      runWeight += (groupWeight + runWeight == 0);
      color[i] = static_cast<Sample>((groupWeight * group[i] + runWeight * color[i]) / (groupWeight + runWeight));
    }
  }

  INKCOUNT_VECTOR_CLONES static void CompositeGroup(const Run& run, const Sample* group, const uint8_t* groupAlpha,
                                                    DLXLevels alpha) {
    const auto opaque = [&](int first, int count) {
      Copy(run.color + first * Channels, group + first * Channels, count);
      std::memset(run.alpha + first, kDLXFull, count);
    };
    const auto mixed = [&](int first, int count) {
      const DLXLevels added = From(alpha, first);
      if (run.backdropAlpha && !DLXAllZero(run.backdropAlpha + first, count)) {
        return CompositeGroupBlock(run, group, groupAlpha, added, first, count);
      }
      // Taken at its own alpha by a run without a backdrop, the group gives its own colours.
      if (added.row && std::memcmp(added.row, groupAlpha + first, count) == 0) {
        Copy(run.color + first * Channels, group + first * Channels, count);
        return Accumulate(run.alpha + first, added, count);
      }
      if constexpr (sizeof(Sample) == 1) return CompositeGroupAloneBlock(run, group, groupAlpha, added, first, count);
      CompositeGroupBlock(run, group, groupAlpha, added, first, count);
    };
    ForEachStretch(alpha, run.count, LeaveAlone, opaque, mixed);
  }

  // Pixel i of the run in any mode and any kind of group.
  static void CompositePixel(const Run& run, int i, const Sample* source, uint8_t alpha, uint8_t shape, bool knockout,
                             DLXBlendFn<Sample> blend) {
    const uint8_t backdropAlpha = run.backdropAlpha ? run.backdropAlpha[i] : 0;
    const uint8_t before = DLXUnion(backdropAlpha, run.alpha[i]);
    run.alpha[i] = knockout ? static_cast<uint8_t>(alpha + DLXProduct(run.alpha[i], kDLXFull - shape))
                            : DLXUnion(run.alpha[i], alpha);
    if constexpr (Channels > 0) {
      const uint64_t divisor = DLXUnion(backdropAlpha, run.alpha[i]) * kDLXFull;
      if (divisor == 0) return;

      // The source meets the initial backdrop in a knockout group, and everything painted so far in any other.
      Sample* color = run.color + i * Channels;
      const Sample* under = knockout && backdropAlpha ? run.backdropColor + i * Channels : color;
      const uint64_t underAlpha = knockout ? backdropAlpha : before;
      Sample blended[Channels];
      if (blend && underAlpha) {
        blend(source, under, blended);
      } else {
        std::copy_n(source, Channels, blended);
      }
      for (int c = 0; c < Channels; ++c) {
        const uint64_t sum = alpha * ((kDLXFull - underAlpha) * source[c] + underAlpha * blended[c]) +
                             (shape - alpha) * underAlpha * under[c] + uint64_t{before} * (kDLXFull - shape) * color[c];
        // The alphas in the divisor were rounded down one by one, so the quotient can pass full scale.
        color[c] = static_cast<Sample>(std::min<uint64_t>(sum / divisor, kMax));
      }
    }
  }
};

}  // namespace

template <typename Sample, int Channels>
void DLXCompositor<Sample, Channels>::Composite(const DLXRun<Sample>& run, const Sample* source,
                                                const DLXCoverage& coverage, bool knockout, DLXBlendFn<Sample> blend) {
  using K = Kernels<Sample, Channels>;
  if (run.shape) Accumulate(run.shape, coverage.shape, run.count);
  if (!blend && !knockout) return K::Over(run, source, coverage.alpha);
  if (!blend && coverage.shape.isFull()) {
    // Knocking out whole pixels is starting them afresh.
    std::memset(run.alpha, 0, run.count);
    if (run.backdropAlpha) K::Copy(run.color, run.backdropColor, run.count);
    return K::Over(run, source, coverage.alpha);
  }
  for (int i = 0; i < run.count; ++i) {
    const uint8_t shape = coverage.shape[i];
    if (shape != 0) K::CompositePixel(run, i, source + i * Channels, coverage.alpha[i], shape, knockout, blend);
  }
}

template <typename Sample, int Channels>
void DLXCompositor<Sample, Channels>::RemoveBackdrop(const DLXRun<Sample>& run) {
  Kernels<Sample, Channels>::RemoveBackdrop(run);
}

template <typename Sample, int Channels>
void DLXCompositor<Sample, Channels>::CompositeGroup(const DLXRun<Sample>& run, const Sample* groupColor,
                                                     const uint8_t* groupAlpha, const DLXCoverage& coverage) {
  if (run.shape) Accumulate(run.shape, coverage.shape, run.count);
  Kernels<Sample, Channels>::CompositeGroup(run, groupColor, groupAlpha, coverage.alpha);
}

template <typename Sample, int Channels>
void DLXCompositor<Sample, Channels>::Flatten(const DLXRun<Sample>& run, const Sample* background) {
  Kernels<Sample, Channels>::Flatten(run, background);
}

template struct DLXCompositor<uint8_t, 0>;
template struct DLXCompositor<uint8_t, 1>;
template struct DLXCompositor<uint8_t, 3>;
template struct DLXCompositor<uint8_t, 4>;
template struct DLXCompositor<uint16_t, 3>;

}  // namespace inkcount
