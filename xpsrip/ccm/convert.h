// Conversion of single colours and of pixel runs.
#pragma once

#include "xpsrip/ccm/color_context.h"
#include "xpsrip/ccm/color_space.h"
#include "xpsrip/ccm/color_spec.h"
#include "xpsrip/ccm/device.h"
#include "xpsrip/ccm/pixel_run.h"
#include "xpsrip/ccm/status.h"

namespace inkcount {

// Converts between the spaces that the context binds to the two colours' roles (Lab and linear gray need no binding).
// `output` brings its id, role and count, see RMColorSpecSet, and receives the alpha and the components.
RMStatus RMConvColor(const RMColorSpec& input, RMColorSpec& output, RMInfo& context);

// Converts all pixels of `input` into `output`, which has room for as many and does not overlap it. Each run must
// have the component count of its space. Between equal spaces the samples are copied. Otherwise samples of up to 16
// bits go through a table that is sampled once for each pair of spaces and then cached, a single pixel as well as a
// run, so that a colour has one answer however many pixels it comes with. The table of a one-component space has a
// node for every byte, so a gray comes out exact. One of three or four components interpolates entries of 1/256 of a
// level: most colours come out exact or within a level, a few further where the conversion bends sharply, as where it
// clips to the output's gamut. Bytes of three components that reach a gray output through a curve for each and a
// matrix, as scRGB and profiles of curves and colorants do, skip the table and come out exact. Floats are converted one
// by one, exactly.
RMStatus RMConvPixels(const RMData& device, const RMColorSpace& inputSpace, const RMColorSpace& outputSpace,
                      const RMInputRun& input, const RMPixelRun& output);

}  // namespace inkcount
