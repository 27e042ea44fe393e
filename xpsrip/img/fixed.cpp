// Fixed-point arithmetic of the image layer.
#include "xpsrip/img/fixed.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace inkcount {

IMGFixed IMGFixFromDouble(double value) {
  constexpr double kLimit = 1 << 29;
  // NaN would pass through the clamp, and converting it to an integer is undefined.
  if (std::isnan(value)) return 0;
  return static_cast<IMGFixed>(std::clamp(value, -kLimit, kLimit) * static_cast<double>(kIMGFixedOne));
}

IMGFixed IMGFixStep(IMGFixed& start, IMGFixed end, int32_t count) {
  const IMGFixed step = (end - start) / count;
  const IMGFixed residual = (end - start) % count;
  if (residual == 0) return step;

  const IMGFixed direction = residual > 0 ? 1 : -1;
  const IMGFixed longerEnd = end + direction * count - residual;  // Where a step one unit longer would arrive.
  // The longer step ends in the same source pixel as `end`, so `start` needn't move.
  if (IMGFixWhole(longerEnd) == IMGFixWhole(end)) return step;

  const auto staysInPixel = [&](IMGFixed moved) { return IMGFixWhole(moved) == IMGFixWhole(start); };
  if (2 * std::abs(residual) > count) {
    const IMGFixed edge = (IMGFixed{IMGFixWhole(end)} + (direction > 0 ? 1 : 0)) * kIMGFixedOne;
    // With the longer step, the last position then lands one unit inside the edge.
    const IMGFixed pulledBack = start - (longerEnd - edge + direction);
    if (staysInPixel(pulledBack)) {
      start = pulledBack;
      return step + direction;
    }
  }
  // Splits the error between both ends: a distance of 10 in 4 steps gives step 2, residual 2, so
  // `start` moves by 1 and the last position falls 1 short.
  if (staysInPixel(start + residual / 2)) start += residual / 2;
  return step;
}

// std::nextafter alone would turn an infinite `x` finite when `y` lies the other way; a NaN `y`
// still yields NaN.
double IMGNextAfter(double x, double y) { return std::isinf(x) && !std::isnan(y) ? x : std::nextafter(x, y); }

}  // namespace inkcount
