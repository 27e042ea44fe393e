// Filling the bands of a gradient, which are many polygons of a few sides each.
#pragma once

#include <span>

#include "xpsrip/pdi/state/context.h"

namespace inkcount {

// Fills the polygon, given in device space, by the even-odd rule under the current clip: the pixels of PDIRpolygon
// and PDIReofill, without the current path, which stays as it is. kOutOfRange for a point that is not finite.
PDIError PDIRfillband(PDIContext& context, std::span<const PDIPoint> points);

}  // namespace inkcount
