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
// have the component count of its space. Runs of two or more pixels go through a table that is sampled once for each
// pair of spaces and then cached; between equal spaces they are copied. The table of a one-component space has a node
// for every byte, so a gray comes out of a run as it does alone. A colour of three or four components between the
// nodes comes out interpolated: most often within a level of the colour alone, further where the conversion bends
// sharply, as near black, and leaning neither way.
RMStatus RMConvPixels(const RMData& device, const RMColorSpace& inputSpace, const RMColorSpace& outputSpace,
                      const RMInputRun& input, const RMPixelRun& output);

}  // namespace inkcount
