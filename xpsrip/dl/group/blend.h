// The blend modes of the group renderers, for every sample width and channel count.
#pragma once

#include "xpsrip/dl/renderer.h"

namespace inkcount {

// Blends one source pixel with the pixel under it. `result` overlaps neither.
template <typename Sample>
using DLXBlendFn = void (*)(const Sample* source, const Sample* backdrop, Sample* result);

// The function of a mode for planes of light, or of ink when `subtractive`. Null for the normal mode, which every
// unknown value stands for.
template <typename Sample, int Channels>
DLXBlendFn<Sample> DLXSelectBlend(DLBlendMode mode, bool subtractive);

}  // namespace inkcount
