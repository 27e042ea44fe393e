// Contour re-orientation. Some fonts, East Asian ones above all, wind their contours either way within one glyph.
// Emboldening pushes every edge to one side of its direction, so it would thin half of such a glyph's strokes.
#pragma once

#include <span>

#include "xpsrip/freetype2/library.h"

namespace inkcount {

// The points of one contour; empty when the contour ends before it begins.
std::span<FT_Vector> FT2XPSContourPoints(const FT_Outline& outline, int contour);

// Whether the face's family name is in UTF-16 or is one of the families known to wind their contours either way.
bool FT2XPSFaceNeedsOrientationFix(FT_Face face);

// Makes outer contours run clockwise (y up) and holes anticlockwise. The work is quadratic in points and cubic in
// contours, so an outline far more intricate than any real glyph is left as it is, and false returned.
bool FT2XPSOutlineFixOrientation(FT_Outline& outline);

}  // namespace inkcount
