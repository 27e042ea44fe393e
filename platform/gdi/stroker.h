// Dashes and wide lines, as paths.
//
// Cairo's stroker cannot hand out an outline, which a metafile may ask for, and it walks every dash of a line however
// far off the page that runs.
#pragma once

#include <span>

#include "platform/gdi/geometry.h"
#include "platform/gdi/path.h"

namespace inkcount::gdi {

// In the order of a pen's style bits.
enum class LineCap { kRound, kSquare, kFlat };
enum class LineJoin { kRound, kBevel, kMiter };

// The tip of a pen is a circle of radius 1 in a space of its own.
struct Nib {
  Matrix toBitmap;
  Matrix fromBitmap;
  LineCap cap = LineCap::kRound;
  LineJoin join = LineJoin::kRound;
  double miterLimit = 10;
};

// Cuts the path into dashes and gaps of these lengths in turn, as measured after `measure`. Dashes outside the window
// are left out. The lengths must have a positive sum.
Path DashPath(const Path& path, std::span<const double> lengths, const Matrix& measure, const Box& window);

// The outline of what the nib sweeps, to be filled by the non-zero rule.
Path WidenPath(const Path& path, const Nib& nib);

}  // namespace inkcount::gdi
