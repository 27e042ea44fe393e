// The functions that fill a cell's planes, and the choice among them.
#pragma once

#include "xpsrip/img/image.h"

namespace inkcount {

// For the sampled path. Null when there is no converter for the image's format, or `state` lacks a screen that it
// needs.
IMGConvertFn IMGSelectConverter(const IMGConvertState& state, const PDIImage& image);

// The box of the pixels of a sampled cell whose centres lie within the image: a converter leaves all others out of the
// cell's mask.
PixelBox IMGSampledBox(const PDIImage& image, const IMGCell& cell);

// For the direct path, where source pixels are only brought into the destination's layout. Null when there is none.
IMGConvertFn IMGSelectUnpacker(const PDIImage& image);

// The converter of IMGSourceKind::kFloat.
void IMGFloatConvert(const IMGConvertState& state, const PDIImage& image, const IMGCell& cell,
                     const IMGCellPlanes& planes);

}  // namespace inkcount
