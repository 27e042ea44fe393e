#include "xpsrip/ccm/icc/clut.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "xpsrip/base/bytes.h"
#include "xpsrip/base/checked.h"
#include "xpsrip/ccm/icc/pcs.h"

namespace inkcount {
namespace {

constexpr int kFractionBits = 11;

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
    Fraction previous = LoadBigEndian<Entry>(at);
    Fraction sum = previous * one;
    for (int k = 0; k < count; ++k) {
      at += steps[k].stride * sizeof(Entry);
      const Fraction entry = LoadBigEndian<Entry>(at);
      sum += (entry - previous) * steps[k].fraction;
      previous = entry;
    }
    return sum;
  }

  size_t base = 0;
  int count = 0;
  Step steps[kMaxColorChannels];
};

template <typename To, typename From>
To ChangeDepth(From value) {
  if constexpr (sizeof(To) < sizeof(From)) return static_cast<To>(value >> 8);
  if constexpr (sizeof(To) > sizeof(From)) return static_cast<To>(value * 257);
  return static_cast<To>(value);
}

// In units of 1/2048 of a cell.
uint32_t GridPosition(uint8_t value, uint32_t cells) { return cells * value * 8; }
uint32_t GridPosition(uint16_t value, uint32_t cells) { return (cells * value + 16) / 32; }

// `Inputs` and `Outputs` repeat the table's counts for the compiler's benefit, or are 0.
template <typename In, typename Out, typename Entry, int Inputs = 0, int Outputs = 0>
void InterpolateRun(const Clut& clut, const uint8_t* source, uint8_t* target, size_t count) {
  const int inputs = Inputs ? Inputs : clut.inputs;
  const int outputs = Outputs ? Outputs : clut.outputs;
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
    In allBits = std::numeric_limits<In>::max();
    for (int d = 0; d < inputs; ++d) {
      const In value = LoadUnaligned<In>(source + d * sizeof(In));
      const uint32_t position = GridPosition(value, gridPoints[d] - 1);
      walk.AddAxis(position >> kFractionBits, position & ((1 << kFractionBits) - 1), strides.of[d]);
      allBits &= value;
    }
    if (allBits == std::numeric_limits<In>::max()) {
      walk.base = strides.lastNode;
      walk.count = 0;
    }
    for (int c = 0; c < outputs; ++c) {
      const auto value = static_cast<Entry>(walk.Interpolate<Entry>(table, c, 1 << kFractionBits) >> kFractionBits);
      StoreUnaligned(target + c * sizeof(Out), ChangeDepth<Out>(value));
    }
  }
}

// 8-bit pixels through an 8-bit table of 17 x 17 x 17, with the results of InterpolateRun. The order of a photograph's
// fractions cannot be predicted, so this sorts them without branching.
template <int Outputs>
void InterpolateTetrahedral(const Clut& clut, const uint8_t* source, uint8_t* target, size_t count) {
  constexpr uint32_t kStride2 = Outputs, kStride1 = 17 * kStride2, kStride0 = 17 * kStride1;
  constexpr uint32_t kDiagonal = kStride0 + kStride1 + kStride2;
  constexpr uint32_t kWhite = 0xFFFFFF;
  const uint8_t* const table = clut.table;

  uint32_t previous = kWhite;
  std::array<uint8_t, Outputs> white, result;
  std::copy_n(table + 16 * kDiagonal, Outputs, white.begin());
  result = white;

  for (; count > 0; --count, source += 3, target += Outputs) {
    const uint32_t x = source[0], y = source[1], z = source[2];
    const uint32_t pixel = x | y << 8 | z << 16;
    if (pixel == kWhite) {
      result = white;
    } else if (pixel != previous) {
      // Each fraction carries its axis's stride through the sort.
      const uint32_t a = (x & 15) << 16 | kStride0, b = (y & 15) << 16 | kStride1, c = (z & 15) << 16 | kStride2;
      const uint32_t largest = std::max(a, std::max(b, c)), smallest = std::min(a, std::min(b, c));
      const uint32_t f1 = largest >> 16, f2 = (a ^ b ^ c ^ largest ^ smallest) >> 16, f3 = smallest >> 16;
      const uint8_t* e0 = table + (x >> 4) * kStride0 + (y >> 4) * kStride1 + (z >> 4) * kStride2;
      const uint8_t *e1 = e0 + (largest & 0xFFFF), *e3 = e0 + kDiagonal, *e2 = e3 - (smallest & 0xFFFF);
#pragma GCC unroll 4
      for (int k = 0; k < Outputs; ++k) {
        result[k] = static_cast<uint8_t>(((16 - f1) * e0[k] + (f1 - f2) * e1[k] + (f2 - f3) * e2[k] + f3 * e3[k]) >> 4);
      }
    }
    previous = pixel;
#pragma GCC unroll 4
    for (int k = 0; k < Outputs; ++k) target[k] = result[k];
  }
}

// 8-bit pixels through an 8-bit table of one dimension with a node for every value.
template <int Outputs>
void LookUpNodes(const Clut& clut, const uint8_t* source, uint8_t* target, size_t count) {
  const uint8_t* const table = clut.table;
  for (size_t i = 0; i < count; ++i) {
    const size_t node = source[i] + (source[i] == 255);
    std::memcpy(target + i * Outputs, table + node * Outputs, Outputs);
  }
}

using Kernel = void (*)(const Clut& clut, const uint8_t* source, uint8_t* target, size_t count);

// The shapes that images meet, with bytes throughout.
template <int Outputs>
Kernel ByteKernel(const Clut& clut) {
  const auto& grid = clut.gridPoints;
  if (clut.inputs == 1 && grid[0] == 257) return LookUpNodes<Outputs>;
  if (clut.inputs == 3 && grid[0] == 17 && grid[1] == 17 && grid[2] == 17) return InterpolateTetrahedral<Outputs>;
  if (clut.inputs == 4) return InterpolateRun<uint8_t, uint8_t, uint8_t, 4, Outputs>;
  return InterpolateRun<uint8_t, uint8_t, uint8_t, 0, Outputs>;
}

template <typename In, typename Out>
Kernel IntegerKernel(const Clut& clut) {
  if (clut.entryBytes == 2) return InterpolateRun<In, Out, uint16_t>;
  if constexpr (sizeof(In) == 1 && sizeof(Out) == 1) {
    if (clut.outputs == 1) return ByteKernel<1>(clut);
    if (clut.outputs == 3) return ByteKernel<3>(clut);
    if (clut.outputs == 4) return ByteKernel<4>(clut);
  }
  return InterpolateRun<In, Out, uint8_t>;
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
    output[c] = ClampUnit(clut.entryBytes == 1 ? walk.Interpolate<uint8_t>(clut.table, c, 1) / 255
                                               : walk.Interpolate<uint16_t>(clut.table, c, 1) / 65535);
  }
}

RMStatus ClutInterpolate(const RMInputRun& input, const RMPixelRun& output, const Clut& clut) {
  const Kernel kernel = ChooseKernel(clut, BitsPerComponent(input.format), BitsPerComponent(output.format));
  if (!kernel) return RMStatus::kUnsupportedPixels;
  kernel(clut, static_cast<const uint8_t*>(input.data), static_cast<uint8_t*>(output.data), input.count);
  return RMStatus::kOk;
}

}  // namespace inkcount
