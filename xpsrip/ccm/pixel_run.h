// A run of pixels on its way through a colour conversion.
#pragma once

#include <cstddef>

#include "xpsrip/base/color_format.h"

namespace inkcount {

// Components follow one another without padding, whatever else the format says: a byte each up to 8 bits, a uint16_t
// at 16 bits, a float at 32. The data needs no alignment.
template <typename Data>
struct RMBasicPixelRun {
  size_t count = 0;
  ColorFormat format = ColorFormat::kNone;
  Data* data = nullptr;
};

using RMInputRun = RMBasicPixelRun<const void>;
using RMPixelRun = RMBasicPixelRun<void>;

}  // namespace inkcount
