// Colour lookup tables of up to eight dimensions, interpolated over simplices: a pixel reads one node per dimension
// plus one, where multilinear interpolation would read all the corners of its cell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "xpsrip/ccm/icc/signature.h"
#include "xpsrip/ccm/pixel_run.h"
#include "xpsrip/ccm/status.h"

namespace inkcount {

// The last input varies fastest, and each node holds all outputs.
struct Clut {
  int inputs = 0;  // 1 to kMaxColorChannels, like the outputs
  int outputs = 0;
  // 1; 2 for big-endian entries, as a profile has them; or 4 for entries in the machine's order that count 1/256 of an
  // 8-bit level, up to 65280, as links keep them: one multiplication then weighs two outputs, and a byte needs no
  // division.
  int entryBytes = 1;
  std::array<uint16_t, kMaxColorChannels> gridPoints{};  // at least 2 each
  const uint8_t* table = nullptr;

  // kSizeOverflow when the grid is absurd.
  size_t tableBytes() const;
};

// The grids of sampled links of three and four inputs, which have kernels of their own.
inline constexpr uint16_t kLinkPoints3 = 17;
inline constexpr uint16_t kLinkPoints4 = 9;

// One pixel; `input` and `output` may be the same array. Inputs are limited to 0..1.
void ClutEvaluate(const Clut& clut, const float* input, float* output);

// Converts 8- or 16-bit pixels into pixels of 16 or at most 8 bits, or floats into floats; anything else gives
// kUnsupportedPixels. A sample lies where the table was sampled for its value, x / 255 or x / 65535 of its axis, and
// integer results are rounded: a pixel on the nodes gets exactly their entries.
RMStatus ClutInterpolate(const RMInputRun& input, const RMPixelRun& output, const Clut& clut);

}  // namespace inkcount
