// Operators that build the current path, which is kept in device space. Those ending in "ds" take device coordinates;
// the others map theirs through the CTM. All answer kNoCurrentPoint, kOutOfRange (a point that is not finite) or
// kOutOfMemory, and add nothing when they fail.
#pragma once

#include <span>

#include "xpsrip/pdi/state/context.h"

namespace inkcount {

// Empties the path; the figure flags stay.
inline void PDIRnewpath(PDIContext& context) { context.path.Clear(); }

// Valid until the path is changed.
inline PDIPath PDIRcurrentpath(const PDIContext& context) { return context.path.current(); }

// In device space; (0, 0) for an empty path.
inline PDIPoint PDIRcurrentpoint(const PDIContext& context) { return context.path.currentPoint(); }

// The marks that the following lines and curves get.
inline void PDIRsetfigureflags(PDIContext& context, PDIFigureFlags flags) { context.path.setFigureFlags(flags); }
inline PDIFigureFlags PDIRcurrentfigureflags(const PDIContext& context) { return context.path.figureFlags(); }

// Adds to the flags of the current path.
inline void PDIpathSetFlags(PDIContext& context, PDIPathFlags flags) { context.path.AddFlags(flags); }

inline PDIError PDIRmovetods(PDIContext& context, PDIPoint p) { return context.path.MoveTo(p); }
inline PDIError PDIRlinetods(PDIContext& context, PDIPoint p) { return context.path.LineTo(p); }
inline PDIError PDIRcurvetods(PDIContext& context, PDIPoint c1, PDIPoint c2, PDIPoint end) {
  return context.path.CurveTo(c1, c2, end);
}
inline PDIError PDIRclosepath(PDIContext& context) { return context.path.Close(); }
PDIError PDIRrlinetods(PDIContext& context, PDIPoint distance);
PDIError PDIRquadcurvetods(PDIContext& context, PDIPoint control, PDIPoint end);

// A closed figure through device points, taken in reverse under a mirroring CTM.
PDIError PDIRpolygon(PDIContext& context, std::span<const PDIPoint> points);

// A closed figure from (x0, y0) by way of (x1, y0), in device space and in user space.
PDIError PDIRrectds(PDIContext& context, const PDIBox& box);
PDIError PDIRrect(PDIContext& context, const PDIBox& box);

// Under the figure flag kNotStroked a move acts as a line.
PDIError PDIRmoveto(PDIContext& context, PDIPoint p);
PDIError PDIRlineto(PDIContext& context, PDIPoint p);
PDIError PDIRcurveto(PDIContext& context, PDIPoint c1, PDIPoint c2, PDIPoint end);

// The same, with every device coordinate moved half a pixel away from zero.
PDIError PDIRmovetosnap(PDIContext& context, PDIPoint p);
PDIError PDIRlinetosnap(PDIContext& context, PDIPoint p);
PDIError PDIRcurvetosnap(PDIContext& context, PDIPoint c1, PDIPoint c2, PDIPoint end);

// A move and four curves; the figure is left unclosed.
PDIError PDIRellipse(PDIContext& context, PDIPoint centre, PDIPoint radii);

// A circular arc with increasing (PDIRarc) or decreasing (PDIRarcn) angles, in degrees, joined to the current point
// by a line.
PDIError PDIRarc(PDIContext& context, PDIPoint centre, float radius, float startAngle, float endAngle);
PDIError PDIRarcn(PDIContext& context, PDIPoint centre, float radius, float startAngle, float endAngle);

// Moves the points of the current path from index `firstPoint` on by a device distance.
inline PDIError PDIpathShiftPoints(PDIContext& context, size_t firstPoint, PDIPoint distance) {
  return context.path.ShiftPoints(firstPoint, distance);
}

// The current path as a polygon, whose curves are followed as far as the clip lets them show.
PDIError PDIGlueCurrentPath(const PDIContext& context, PDIVertexList& polygon);

// The polygon of a path that holds only PDIRellipse's figure, without building the path.
PDIError PDIGlueEllipse(const PDIContext& context, PDIPoint centre, PDIPoint radii, PDIVertexList& polygon);

// Saves the path, its flags and the clip, and puts them back when it goes. The saved path stays current until
// PDIRnewpath, and new paths are built behind it, so saving copies nothing and cannot fail. The count of saved clips
// starts afresh inside.
class PDIPathGuard {
 public:
  explicit PDIPathGuard(PDIContext& context);
  PDIPathGuard(const PDIPathGuard&) = delete;
  PDIPathGuard& operator=(const PDIPathGuard&) = delete;
  ~PDIPathGuard();

  // Goes back to the saved path and clip and keeps them saved; may be repeated.
  void Restore();

 private:
  PDIContext& context_;
  PDIPathState path_;
  PDIClipRegion clip_;
  int savedClipCount_;
};

}  // namespace inkcount
