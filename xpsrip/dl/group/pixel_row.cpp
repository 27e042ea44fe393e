// Resampling is compiled for the usual pixel sizes, so that a pixel moves without a call.
#include "xpsrip/dl/group/pixel_row.h"

#include <type_traits>

namespace inkcount {
namespace {

template <typename Size>
void Resample(uint8_t* out, const uint8_t* samples, DLAxisStepper stepper, int count, Size size) {
  ptrdiff_t at = 0;
  if (stepper.decrement == stepper.period) {
    for (int i = 0; i < count; ++i, out += size, at += stepper.step) std::memcpy(out, samples + at, size);
    return;
  }
  for (int i = 0; i < count; ++i, out += size) {
    std::memcpy(out, samples + at, size);
    if (stepper.Advance()) at += stepper.step;
  }
}

template <size_t Bytes>
using Fixed = std::integral_constant<size_t, Bytes>;

}  // namespace

void DLXResample(uint8_t* out, const uint8_t* samples, DLAxisStepper stepper, int count, int pixelBytes) {
  switch (pixelBytes) {
    case 1: return Resample(out, samples, stepper, count, Fixed<1>());
    case 3: return Resample(out, samples, stepper, count, Fixed<3>());
    case 4: return Resample(out, samples, stepper, count, Fixed<4>());
    default: return Resample(out, samples, stepper, count, static_cast<size_t>(pixelBytes));
  }
}

}  // namespace inkcount
