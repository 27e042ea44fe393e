// Rearranging the bytes of a row of pixels. Source and destination do not overlap.
#pragma once

#include <cstdint>

#include "xpsrip/dl/image.h"

namespace inkcount {

// Copies `bytes` bytes of each of `count` pixels. A source stride of 0 repeats one pixel.
void DLCopyStrided(const uint8_t* source, int sourceStride, uint8_t* destination, int destinationStride, int bytes,
                   int32_t count);

// Red, green, blue becomes blue, green, red, followed by a 0 when the destination's pixels have four bytes.
void DLReverseRgb(const uint8_t* source, int sourceStride, uint8_t* destination, int destinationStride, int32_t count);

// Black ink as 32-bit RGB pixels whose fourth byte is 0: from a byte a pixel, and from a row of 1-bit words.
void DLExpandInkBytes(const uint8_t* ink, uint32_t* pixels, int32_t count);
void DLExpandInkBits(const uint32_t* ink, uint32_t* pixels, int32_t count);

// Writes `count` pixels of `pixelBytes` bytes, each the leading bytes of the sample that the stepper has reached.
void DLResample(uint8_t* out, const uint8_t* samples, DLAxisStepper stepper, int count, int pixelBytes);

}  // namespace inkcount
