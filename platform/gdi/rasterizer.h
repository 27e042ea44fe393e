// Finds the pixels of a path.
//
// Cairo does the scan conversion, but on a mask and not on the page: it knows no raster operations, and this way it
// only ever meets straight lines within a small surface, whose cost has been paid for in advance.
#pragma once

#include <cstdint>

#include "platform/gdi/basics.h"
#include "platform/gdi/budget.h"
#include "platform/gdi/geometry.h"
#include "platform/gdi/path.h"

namespace inkcount::gdi {

// Takes how much of each pixel is covered, from 0 to 255, for a row that begins at `left`.
using CoverageSink = Callback<void(int32_t y, int32_t left, Bytes coverage)>;

// These deliver nothing outside the window. Filling closes every figure, and delivers no pixel twice.
void FillPath(const Path& path, FillRule rule, const Rect& window, SpanSink sink);
void FillPathSmoothly(const Path& path, const Rect& window, CoverageSink sink);

// Lines one pixel thick, each without its last pixel.
void TraceHairlines(const Path& path, const Rect& window, SpanSink sink);

}  // namespace inkcount::gdi
