// Elliptical arcs, which XPS gives by their end points and the engine wants by their centre.
#pragma once

#include "xpsrip/base/matrix.h"
#include "xpsrip/pdi/error.h"

namespace inkcount {

struct PDIContext;

struct XPSArc {
  PDIPoint end;
  PDIPoint radii;
  float rotation;  // Of the ellipse, in degrees.
  bool large;
  bool clockwise;
};

// Adds the arc from the current point to the current path, in that path's coordinates whatever the current matrix is.
// Radii that are too small to span the two points grow until they do; a zero radius gives a straight line.
PDIError XPSArcToCurves(PDIContext& context, const XPSArc& arc);

}  // namespace inkcount
