// Row operations shared by the image readers.
#include "xpsrip/xps/image/samples.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "xpsrip/base/vectorize.h"

namespace inkcount {
namespace {

template <int Components>
void SplitAlpha(const uint8_t* __restrict pixels, size_t width, uint8_t* __restrict colors,
                uint8_t* __restrict alphas) {
  for (size_t x = 0; x < width; ++x, pixels += Components + 1, colors += Components) {
    for (int k = 0; k < Components; ++k) colors[k] = pixels[k];
    alphas[x] = pixels[Components];
  }
}

// The eight samples of each byte of a one-bit row.
constexpr auto kExpandedBytes = [] {
  std::array<std::array<uint8_t, 8>, 256> table{};
  for (size_t byte = 0; byte < table.size(); ++byte) {
    for (size_t bit = 0; bit < 8; ++bit) table[byte][bit] = (byte & (0x80 >> bit)) ? 0 : 255;
  }
  return table;
}();

}  // namespace

INKCOUNT_VECTOR_CLONES void XPSImageSplitAlpha(const uint8_t* pixels, size_t width, int components, uint8_t* colors,
                                               uint8_t* alphas) {
  if (components == 1) return SplitAlpha<1>(pixels, width, colors, alphas);
  SplitAlpha<3>(pixels, width, colors, alphas);
}

// Each colour but the last is written with the byte after it, which the next one then overwrites. The rows and tables
// do not overlap, so that a store leaves the tables in registers and the indices unread again; and one pass takes the
// colour and the alpha of an index together.
void XPSImageLookUpPalette(const uint8_t* __restrict indices, size_t width, const XPSPaletteColors& colorsOf,
                           const std::array<uint8_t, 256>* alphasOf, uint8_t* __restrict colors,
                           uint8_t* __restrict alphas) {
  if (width == 0) return;
  const uint8_t* __restrict const colorTable = colorsOf[0].data();
  const size_t last = width - 1;
  if (alphasOf) {
    const uint8_t* __restrict const alphaTable = alphasOf->data();
#pragma GCC unroll 4
    for (size_t x = 0; x < last; ++x) {
      const size_t index = indices[x];
      std::memcpy(colors + 3 * x, colorTable + 4 * index, 4);
      alphas[x] = alphaTable[index];
    }
    alphas[last] = alphaTable[indices[last]];
  } else {
#pragma GCC unroll 4
    for (size_t x = 0; x < last; ++x) std::memcpy(colors + 3 * x, colorTable + 4 * size_t{indices[x]}, 4);
  }
  std::memcpy(colors + 3 * last, colorTable + 4 * size_t{indices[last]}, 3);
}

void XPSImageUnpremultiply(uint8_t* colors, const uint8_t* alphas, size_t width, int components) {
  for (size_t x = 0; x < width; ++x, colors += components) {
    const unsigned alpha = alphas[x];
    if (alpha == 0 || alpha == 255) continue;
    for (int k = 0; k < components; ++k) {
      colors[k] = static_cast<uint8_t>(std::min(255u, (colors[k] * 255u + alpha / 2) / alpha));
    }
  }
}

void XPSImageInvert(uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

void XPSImageExpandBits(const uint8_t* bits, size_t width, uint8_t* samples) {
  for (; width >= 8; width -= 8, samples += 8) std::memcpy(samples, kExpandedBytes[*bits++].data(), 8);
  if (width > 0) std::memcpy(samples, kExpandedBytes[*bits].data(), width);
}

}  // namespace inkcount
