// Which rings of a radial gradient show in a box.
//
// Everything here is in the gradient's own space: the gradient origin is (0, 0) and the ring of parameter t is the
// circle of radius t around t x `centre`. While the centre lies within the unit circle the rings are nested and cover
// the plane; otherwise they sweep a cone.
#pragma once

#include <array>
#include <optional>

#include "xpsrip/base/matrix.h"

namespace inkcount {

struct RadialRange {
  double low = 0;
  double high = 0;
};

// The least and the greatest t whose ring meets the convex quadrilateral, or nothing when no ring does.
std::optional<RadialRange> RadialRangeOver(const std::array<PDIPointD, 4>& corners, PDIPointD centre);

}  // namespace inkcount
