// Row operations that the image readers share on their way to 8-bit samples with a separate, straight alpha.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace inkcount {

// Keeps the high byte of a 16-bit sample.
constexpr uint8_t XPSImageNarrow16To8(uint16_t sample) { return static_cast<uint8_t>(sample >> 8); }

// Separates `width` pixels of `components` (1 or 3) colour bytes and one alpha byte each.
void XPSImageSplitAlpha(const uint8_t* pixels, size_t width, int components, uint8_t* colors, uint8_t* alphas);

// The RGB colours of a palette, each followed by a byte that is never read, so that a colour moves as one word.
using XPSPaletteColors = std::array<std::array<uint8_t, 4>, 256>;

// Gives `width` pixels their RGB colours, and if `alphasOf` is given their alphas, from a palette of 256 entries. No
// two of the rows and tables overlap.
void XPSImageLookUpPalette(const uint8_t* indices, size_t width, const XPSPaletteColors& colorsOf,
                           const std::array<uint8_t, 256>* alphasOf, uint8_t* colors, uint8_t* alphas);

// Divides colours that were multiplied by their alpha.
void XPSImageUnpremultiply(uint8_t* colors, const uint8_t* alphas, size_t width, int components);

void XPSImageInvert(uint8_t* bytes, size_t count);

// Widens a packed one-bit row to a byte a pixel: a set bit is dark (0), a clear bit light (255).
void XPSImageExpandBits(const uint8_t* bits, size_t width, uint8_t* samples);

}  // namespace inkcount
