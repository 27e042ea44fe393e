// A line style resolved against a matrix, and the vertices that such a pen is drawn along.
//
// Strokes are built in the space in which the pen is round: device space under a similarity, user space otherwise. It
// is called pen space here. Its arithmetic is in double precision, which no product of finite floats can overflow.
#pragma once

#include <optional>

#include "xpsrip/base/matrix.h"
#include "xpsrip/ccm/environment.h"
#include "xpsrip/pdi/path/path.h"
#include "xpsrip/pdi/stroke/line_style.h"

namespace inkcount {

// What a stroke takes from the graphics context.
struct PDIStrokeSetup {
  const PDILineStyle& style;
  const PDIDashPattern& dash;
  PDIMatrix matrix;
  float flatness = 1;
  PDIPixelRule pixelRule = PDIPixelRule::kCentre;
  RMClientKind client = RMClientKind::kXPS;
  // The outline need only be right within this device box.
  PDIBoxD visible;
};

struct PDIStrokePen {
  // Nothing when the stroke can have no area: a skewed matrix that is singular or comes with a width of 0.
  static std::optional<PDIStrokePen> From(const PDIStrokeSetup& setup);

  PDIPointD ToDevice(PDIPointD p) const { return userSpace ? toDevice.Map(p) : p; }
  PDIPointD ToPen(PDIPointD p) const { return userSpace ? toPen.Map(p) : p; }
  bool isXPS() const { return client == RMClientKind::kXPS; }

  RMClientKind client = RMClientKind::kXPS;
  PDIPixelRule pixelRule = PDIPixelRule::kCentre;
  PDILineJoin join = PDILineJoin::kMiter;
  PDILineCap startCap = PDILineCap::kFlat;
  PDILineCap endCap = PDILineCap::kFlat;
  PDILineCap dashCap = PDILineCap::kFlat;

  bool userSpace = false;
  PDIMatrixD toDevice;
  PDIMatrixD toPen;
  double dashScale = 1;      // pen units for each user unit
  double pixelsPerUnit = 1;  // along the axis of pen space that the matrix stretches more
  double flatness = 1;       // in pixels

  double halfWidth = 0;
  double miterLength = 0;  // from the vertex

  PDIBoxD visible;  // in device space
  PDIBoxD reach;    // in pen space: no part of a line outside it can be seen
};

// What meets a vertex on one of its sides.
enum class PDIStrokeVertexKind : uint8_t { kInsideCurve, kCurveStart, kLine };

struct PDIStrokeVertex {
  PDIPointD at;
  // Unit directions of travel. Along a gentle curve they are its tangents, not those of the chords.
  PDIPointD in{1, 0};
  PDIPointD out{1, 0};
  PDIStrokeVertexKind inKind = PDIStrokeVertexKind::kLine;
  PDIStrokeVertexKind outKind = PDIStrokeVertexKind::kLine;
};

// The zero vector stays as it is.
inline PDIPointD PDIStrokeNormalize(PDIPointD v) {
  const double length = Length(v);
  return length > 0 ? PDIPointD{v.x / length, v.y / length} : v;
}

}  // namespace inkcount
