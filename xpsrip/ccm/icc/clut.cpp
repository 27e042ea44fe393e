#include "xpsrip/ccm/icc/clut.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <type_traits>

#include "xpsrip/base/bytes.h"
#include "xpsrip/base/checked.h"
#include "xpsrip/ccm/icc/pcs.h"

namespace inkcount {
namespace {

constexpr int kFractionBits = 11;
constexpr uint32_t kOne = 1 << kFractionBits;

// An entry: a byte, two big-endian bytes, or four bytes of the machine's order.
template <typename Entry>
uint32_t LoadEntry(const uint8_t* at) {
  if constexpr (sizeof(Entry) == 4) return LoadUnaligned<uint32_t>(at);
  return LoadBigEndian<Entry>(at);
}

// Distances between neighbouring nodes, in entries.
struct Strides {
  explicit Strides(const Clut& clut) {
    size_t stride = clut.outputs;
    for (int d = clut.inputs - 1; d >= 0; --d) {
      of[d] = stride;
      stride *= clut.gridPoints[d];
    }
    lastNode = stride - clut.outputs;
  }

  std::array<size_t, kMaxColorChannels> of;
  size_t lastNode;
};

// The way from a cell's first corner through the simplex that holds a pixel: along the axes by falling fraction.
template <typename Fraction>
struct Walk {
  struct Step {
    Fraction fraction;
    size_t stride;
  };

  // An axis on which the pixel lies on a node takes no step, which also keeps the walk inside the table.
  void AddAxis(size_t index, Fraction fraction, size_t stride) {
    base += index * stride;
    if (fraction == 0) return;
    int at = count++;
    for (; at > 0 && steps[at - 1].fraction < fraction; --at) steps[at] = steps[at - 1];
    steps[at] = {fraction, stride};
  }

  // In units of 1 / `one` of an entry.
  template <typename Entry>
  Fraction Interpolate(const uint8_t* table, int output, Fraction one) const {
    const uint8_t* at = table + (base + output) * sizeof(Entry);
    Fraction previous = LoadEntry<Entry>(at);
    Fraction sum = previous * one;
    for (int k = 0; k < count; ++k) {
      at += steps[k].stride * sizeof(Entry);
      const Fraction entry = LoadEntry<Entry>(at);
      sum += (entry - previous) * steps[k].fraction;
      previous = entry;
    }
    return sum;
  }

  size_t base = 0;
  int count = 0;
  Step steps[kMaxColorChannels];
};

// Rounded, as a sample converted without the table would be: 65535 / 255 is 257, an odd number, so no value lies half
// way between two bytes.
template <typename To, typename From>
To ChangeDepth(From value) {
  if constexpr (sizeof(To) < sizeof(From)) return static_cast<To>((value + 128) / 257);
  if constexpr (sizeof(To) > sizeof(From)) return static_cast<To>(value * 257);
  return static_cast<To>(value);
}

// An entry's value as a sample. Entries of four bytes count 1/256 of an 8-bit level.
template <typename Out, typename Entry>
Out ToSample(uint32_t entry) {
  if constexpr (sizeof(Entry) < 4) return ChangeDepth<Out>(static_cast<Entry>(entry));
  if constexpr (sizeof(Out) == 1) return static_cast<Out>((entry + 128) >> 8);
  return static_cast<Out>((entry * 257 + 128) >> 8);
}

// Node k of an axis of `cells` cells was sampled at the value k / cells, so the sample x of a depth whose maximum is M
// lies x * cells / M cells along the axis. In units of 1/2048 of a cell, rounded: a sample that falls on a node stays
// exactly on it, and the maximum lies on the last node.
template <typename In>
constexpr uint32_t GridPosition(In value, uint32_t cells) {
  using Wide = std::conditional_t<sizeof(In) == 1, uint32_t, uint64_t>;  // 255 x 4096 cells x kOne fits 32 bits
  constexpr Wide kMax = std::numeric_limits<In>::max();
  return static_cast<uint32_t>((Wide{value} * cells * kOne + kMax / 2) / kMax);
}

// A sum of weights of kOne in all, rounded to an entry.
constexpr uint32_t RoundToEntry(uint32_t sum) { return (sum + kOne / 2) >> kFractionBits; }

// The same sum as a sample; a byte from entries in 1/256 of a level is rounded once.
template <typename Out, typename Entry>
Out SumToSample(uint32_t sum) {
  if constexpr (sizeof(Entry) == 4 && sizeof(Out) == 1) {
    return static_cast<Out>((sum + (128 << kFractionBits)) >> (kFractionBits + 8));
  }
  return ToSample<Out, Entry>(RoundToEntry(sum));
}

template <typename In, typename Out, typename Entry>
void InterpolateRun(const Clut& clut, const uint8_t* source, uint8_t* target, size_t count) {
  const int inputs = clut.inputs, outputs = clut.outputs;
  const size_t sourceSize = inputs * sizeof(In), targetSize = outputs * sizeof(Out);
  const Strides strides(clut);
  const std::array gridPoints = clut.gridPoints;
  const uint8_t* const table = clut.table;

  for (size_t i = 0; i < count; ++i, source += sourceSize, target += targetSize) {
    if (i > 0 && std::memcmp(source, source - sourceSize, sourceSize) == 0) {
      std::memcpy(target, target - targetSize, targetSize);
      continue;
    }
    Walk<int32_t> walk;
    for (int d = 0; d < inputs; ++d) {
      const uint32_t position = GridPosition(LoadUnaligned<In>(source + d * sizeof(In)), gridPoints[d] - 1);
      walk.AddAxis(position >> kFractionBits, position & (kOne - 1), strides.of[d]);
    }
    for (int c = 0; c < outputs; ++c) {
      const auto sum = static_cast<uint32_t>(walk.Interpolate<Entry>(table, c, int32_t{kOne}));  // never negative
      StoreUnaligned(target + c * sizeof(Out), SumToSample<Out, Entry>(sum));
    }
  }
}

// A sorting network: the order of a photograph's fractions cannot be predicted, so this has no branches. Inlined, so
// that the keys stay in registers: as a call, the network of four keys took almost half the time of a CMYK pixel.
template <size_t N>
[[gnu::always_inline]] inline void SortDescending(std::array<uint32_t, N>& keys) {
  auto order = [&](int i, int j) {
    const uint32_t larger = std::max(keys[i], keys[j]);
    keys[j] ^= keys[i] ^ larger;
    keys[i] = larger;
  };
  order(0, 1);
  if constexpr (N == 4) order(2, 3);
  order(0, 2);
  if constexpr (N == 4) order(1, 3);
  order(1, 2);
}

// Where each byte lies on each axis of a table of `Points` nodes a side, in bytes of a table of `EntryBytes` bytes an
// entry: how far the node below it is from the table's start, and the step on from there, with its fraction above
// the axis's stride, which takes the low kStrideBits. The top byte lies at the far end of the last cell rather than on
// the last node, so that every axis can take its step: a step of a whole cell gives what starting one node further
// would.
constexpr int kStrideBits = 31 - kFractionBits;  // a fraction reaches kOne at the top byte

template <int Inputs, int Outputs, uint32_t Points, uint32_t EntryBytes>
struct BytePositions {
  constexpr BytePositions() {
    uint32_t stride = Outputs * EntryBytes;
    for (int d = Inputs - 1; d >= 0; --d, stride *= Points) {
      for (uint32_t x = 0; x < 256; ++x) {
        const uint32_t position = GridPosition(static_cast<uint8_t>(x), Points - 1);
        const uint32_t index = std::min(position >> kFractionBits, Points - 2);
        offsets[d][x] = index * stride;
        steps[d][x] = (position - (index << kFractionBits)) << kStrideBits | stride;
      }
    }
  }
  static constexpr uint32_t Largest() {
    uint32_t stride = Outputs * EntryBytes;
    for (int d = 1; d < Inputs; ++d) stride *= Points;
    return stride;
  }
  static_assert(Largest() < 1 << kStrideBits);

  uint32_t offsets[Inputs][256]{};
  uint32_t steps[Inputs][256]{};
};

template <int Inputs, int Outputs, uint32_t Points, typename Entry>
constexpr BytePositions<Inputs, Outputs, Points, sizeof(Entry)> kBytePositions;

// The weighted sums of the nodes' outputs, started so that they round to a byte. Entries of four bytes are taken two
// at a time, in one 64-bit word: a weight of at most kOne times an entry of 16 bits leaves the upper half untouched.
template <int Outputs, typename Entry>
struct NodeSums {
  static constexpr bool kFine = sizeof(Entry) == 4;  // in 1/256 of a level
  static constexpr bool kPaired = kFine && Outputs > 1;
  static constexpr int kWords = kPaired ? (Outputs + 1) / 2 : Outputs;
  using Word = std::conditional_t<kPaired, uint64_t, uint32_t>;
  static constexpr int kLow = std::endian::native == std::endian::little ? 0 : 1;  // the first of a word's outputs

  NodeSums() {
    // With entries of four bytes, half an 8-bit level is 128 of them; otherwise half an entry, and ToSample rounds.
    constexpr uint32_t kHalf = kFine ? 128 << kFractionBits : kOne / 2;
    words.fill(kPaired ? uint64_t{kHalf} << 32 | kHalf : kHalf);
  }

  [[gnu::always_inline]] void Add(uint32_t weight, const uint8_t* node) {
#pragma GCC unroll 4
    for (int w = 0; w < kWords; ++w) {
      if constexpr (!kPaired) {
        words[w] += weight * LoadEntry<Entry>(node + w * sizeof(Entry));
      } else if (2 * w + 1 < Outputs) {
        words[w] += weight * LoadUnaligned<uint64_t>(node + 8 * w);
      } else {
        words[w] += weight * uint64_t{LoadUnaligned<uint32_t>(node + 8 * w)} << 32 * kLow;
      }
    }
  }

  // Output c as a byte.
  uint32_t Byte(int c) const {
    if constexpr (kPaired) {
      return static_cast<uint32_t>(words[c / 2] >> 32 * ((c % 2) ^ kLow)) >> (kFractionBits + 8);
    } else if constexpr (kFine) {
      return words[c] >> (kFractionBits + 8);
    } else {
      return ToSample<uint8_t, Entry>(words[c] >> kFractionBits);
    }
  }

  std::array<Word, kWords> words;
};

// 8-bit pixels of three or four components through a table of `Points` nodes a side, with the results of
// InterpolateRun.
template <int Inputs, int Outputs, uint32_t Points, typename Entry>
void InterpolateBytes(const Clut& clut, const uint8_t* source, uint8_t* target, size_t count) {
  constexpr uint32_t kAllMaximum = 0xFFFFFFFF >> (32 - 8 * Inputs);
  constexpr const BytePositions<Inputs, Outputs, Points, sizeof(Entry)>& kPositions =
      kBytePositions<Inputs, Outputs, Points, Entry>;
  const uint8_t* const table = clut.table;

  std::array<uint8_t, Outputs> result;
  const uint8_t* last = table + Strides(clut).lastNode * sizeof(Entry);
  for (int c = 0; c < Outputs; ++c) {
    result[c] = ToSample<uint8_t, Entry>(LoadEntry<Entry>(last + c * sizeof(Entry)));
  }
  uint32_t previous = kAllMaximum;

  for (; count > 0; --count, source += Inputs, target += Outputs) {
    // Each fraction carries its axis's stride through the sort.
    std::array<uint32_t, Inputs> steps;
    const uint8_t* node = table;
    uint32_t pixel = 0;
#pragma GCC unroll 4
    for (int d = Inputs - 1; d >= 0; --d) {
      pixel = pixel << 8 | source[d];
      node += kPositions.offsets[d][source[d]];
      steps[d] = kPositions.steps[d][source[d]];
    }

    if (pixel != previous) {
      SortDescending(steps);
      NodeSums<Outputs, Entry> sums;
      uint32_t remaining = kOne;
#pragma GCC unroll 5
      for (int k = 0; k <= Inputs; ++k) {
        const uint32_t step = k < Inputs ? steps[k] : 0, weight = remaining - (step >> kStrideBits);
        sums.Add(weight, node);
        remaining -= weight;
        node += step & ((1 << kStrideBits) - 1);
      }
#pragma GCC unroll 4
      for (int c = 0; c < Outputs; ++c) result[c] = static_cast<uint8_t>(sums.Byte(c));
    }
    previous = pixel;
#pragma GCC unroll 4
    for (int c = 0; c < Outputs; ++c) target[c] = result[c];
  }
}

// 8-bit pixels through an 8-bit table of one dimension with a node for every value.
template <int Outputs>
void LookUpNodes(const Clut& clut, const uint8_t* source, uint8_t* target, size_t count) {
  const uint8_t* const table = clut.table;
  for (size_t i = 0; i < count; ++i) std::memcpy(target + i * Outputs, table + source[i] * Outputs, Outputs);
}

// Pixels of one component, with the results of InterpolateRun: a walk along one axis needs no sort. The top sample
// takes a whole cell's step from the node below the last one, so that there always is a node above.
template <typename In, typename Out, typename Entry>
void InterpolateLine(const Clut& clut, const uint8_t* source, uint8_t* target, size_t count) {
  const int outputs = clut.outputs;
  const uint32_t cells = clut.gridPoints[0] - 1;
  const size_t nodeSize = outputs * sizeof(Entry);
  for (; count > 0; --count, source += sizeof(In), target += outputs * sizeof(Out)) {
    const uint32_t position = GridPosition(LoadUnaligned<In>(source), cells);
    const uint32_t index = std::min(position >> kFractionBits, cells - 1);
    const uint32_t fraction = position - (index << kFractionBits);
    const uint8_t* below = clut.table + index * nodeSize;
    for (int c = 0; c < outputs; ++c, below += sizeof(Entry)) {
      const uint32_t low = LoadEntry<Entry>(below), high = LoadEntry<Entry>(below + nodeSize);
      const uint32_t sum = low * kOne + (high - low) * fraction;  // modulo 2^32
      StoreUnaligned(target + c * sizeof(Out), SumToSample<Out, Entry>(sum));
    }
  }
}

using Kernel = void (*)(const Clut& clut, const uint8_t* source, uint8_t* target, size_t count);

template <typename In, typename Out, typename Entry>
Kernel GeneralKernel(const Clut& clut) {
  return clut.inputs == 1 ? InterpolateLine<In, Out, Entry> : InterpolateRun<In, Out, Entry>;
}

// The shapes that links have, with bytes in and out.
template <int Outputs, typename Entry>
Kernel ByteKernel(const Clut& clut) {
  auto isCube = [&](int inputs, int points) {
    return clut.inputs == inputs &&
           std::count(clut.gridPoints.begin(), clut.gridPoints.begin() + inputs, points) == inputs;
  };
  if constexpr (sizeof(Entry) == 1) {
    if (isCube(1, 256)) return LookUpNodes<Outputs>;
  }
  if (isCube(3, kLinkPoints3)) return InterpolateBytes<3, Outputs, kLinkPoints3, Entry>;
  if (isCube(4, kLinkPoints4)) return InterpolateBytes<4, Outputs, kLinkPoints4, Entry>;
  return GeneralKernel<uint8_t, uint8_t, Entry>(clut);
}

template <typename Entry>
Kernel ByteKernel(const Clut& clut) {
  if (clut.outputs == 1) return ByteKernel<1, Entry>(clut);
  if (clut.outputs == 3) return ByteKernel<3, Entry>(clut);
  if (clut.outputs == 4) return ByteKernel<4, Entry>(clut);
  return GeneralKernel<uint8_t, uint8_t, Entry>(clut);
}

template <typename In, typename Out>
Kernel IntegerKernel(const Clut& clut) {
  if constexpr (sizeof(In) == 1 && sizeof(Out) == 1) {
    if (clut.entryBytes == 4) return ByteKernel<uint32_t>(clut);
    return clut.entryBytes == 2 ? ByteKernel<uint16_t>(clut) : ByteKernel<uint8_t>(clut);
  }
  if (clut.entryBytes == 4) return GeneralKernel<In, Out, uint32_t>(clut);
  return clut.entryBytes == 2 ? GeneralKernel<In, Out, uint16_t>(clut) : GeneralKernel<In, Out, uint8_t>(clut);
}

void InterpolateFloats(const Clut& clut, const uint8_t* source, uint8_t* target, size_t count) {
  const size_t sourceSize = clut.inputs * sizeof(float), targetSize = clut.outputs * sizeof(float);
  for (size_t i = 0; i < count; ++i) {
    float pixel[kMaxColorChannels];
    std::memcpy(pixel, source + i * sourceSize, sourceSize);
    ClutEvaluate(clut, pixel, pixel);
    std::memcpy(target + i * targetSize, pixel, targetSize);
  }
}

Kernel ChooseKernel(const Clut& clut, int inputBits, int outputBits) {
  if (inputBits == 32) return outputBits == 32 ? InterpolateFloats : nullptr;
  if (inputBits == 8 && outputBits <= 8) return IntegerKernel<uint8_t, uint8_t>(clut);
  if (inputBits == 8 && outputBits == 16) return IntegerKernel<uint8_t, uint16_t>(clut);
  if (inputBits == 16 && outputBits <= 8) return IntegerKernel<uint16_t, uint8_t>(clut);
  if (inputBits == 16 && outputBits == 16) return IntegerKernel<uint16_t, uint16_t>(clut);
  return nullptr;
}

}  // namespace

size_t Clut::tableBytes() const {
  size_t size = SizeProduct(outputs, entryBytes);
  for (int d = 0; d < inputs; ++d) size = SizeProduct(size, gridPoints[d]);
  return size;
}

void ClutEvaluate(const Clut& clut, const float* input, float* output) {
  const Strides strides(clut);
  Walk<float> walk;
  for (int d = 0; d < clut.inputs; ++d) {
    const float position = ClampUnit(input[d]) * static_cast<float>(clut.gridPoints[d] - 1);
    const auto index = static_cast<int>(position);
    walk.AddAxis(index, position - static_cast<float>(index), strides.of[d]);
  }
  for (int c = 0; c < clut.outputs; ++c) {
    const float sum = clut.entryBytes == 1   ? walk.Interpolate<uint8_t>(clut.table, c, 1) / 255
                      : clut.entryBytes == 2 ? walk.Interpolate<uint16_t>(clut.table, c, 1) / 65535
                                             : walk.Interpolate<uint32_t>(clut.table, c, 1) / 65280;
    output[c] = ClampUnit(sum);
  }
}

RMStatus ClutInterpolate(const RMInputRun& input, const RMPixelRun& output, const Clut& clut) {
  const Kernel kernel = ChooseKernel(clut, BitsPerComponent(input.format), BitsPerComponent(output.format));
  if (!kernel) return RMStatus::kUnsupportedPixels;
  kernel(clut, static_cast<const uint8_t*>(input.data), static_cast<uint8_t*>(output.data), input.count);
  return RMStatus::kOk;
}

}  // namespace inkcount
