// Curves into lines, by halving. Pieces that cannot reach the box of interest become their chords: that changes nothing
// within the box, and keeps a curve the size of a continent as cheap as one that fits the page.
#pragma once

#include <span>

#include "xpsrip/base/function_ref.h"
#include "xpsrip/pdi/error.h"
#include "xpsrip/pdi/path/cubic.h"

namespace inkcount {

// How far the lines may stray from the curve, in device pixels; less than 0.2 counts as that.
struct PDIFlatness {
  float ordinary = 1;
  float huge = ordinary;  // for a curve with a coordinate above 10^12
};

// For filling. The sink gets every point after the curve's start, in order, in runs of a few dozen at most.
using PDIPointRunSink = FunctionRef<PDIError(std::span<const PDIPoint> points)>;
PDIError PDIFlattenBezier(const PDICubic& curve, PDIFlatness flatness, const PDIBoxD& interest, PDIPointRunSink sink);

// For stroking. The sink also gets the curve's direction at each point, of any length, or (0, 0) where it has none.
using PDIBezierSink = FunctionRef<PDIError(PDIPointD point, PDIPointD direction)>;
PDIError PDIBezierFlatten(const PDICubic& curve, double flatness, const PDIBoxD& interest, PDIBezierSink sink);

// The direction in which the curve sets out, or (0, 0) when it never leaves its start.
PDIPointD PDIBezierStartDirection(const PDICubic& curve);

}  // namespace inkcount
