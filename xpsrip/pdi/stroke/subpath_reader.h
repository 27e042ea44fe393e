// Turns a path into the vertices that the pen is drawn along, one subpath at a time.
#pragma once

#include <span>

#include "xpsrip/pdi/path/path.h"
#include "xpsrip/pdi/stroke/pen.h"

namespace inkcount {

struct PDIStrokeSubpath {
  // Empty after the last subpath. A single vertex is what remains of segments without length. A closed subpath ends
  // where it began.
  std::span<const PDIStrokeVertex> vertices;
  bool closed = false;
  bool forbidsMiters = false;
};

class PDISubpathReader {
 public:
  // Curves outside `interest`, a device box, are taken for their chords.
  PDISubpathReader(const PDIStrokePen& pen, const PDIPath& path, const PDIBoxD& interest,
                   PoolVector<PDIStrokeVertex>& vertices);

  // The vertices last until the next call.
  PDIError Next(PDIStrokeSubpath& subpath);

 private:
  // Whether a closing segment is drawn back to its subpath's start, which closes the subpath.
  bool ReturnsTo(const PDIPathSegment& closing, PDIPoint start) const;
  // A line ends at `lineEnd`; a curve starts at the current point.
  PDIError AddSegment(const PDIPathSegment& segment, PDIPoint lineEnd);
  PDIError AddLine(PDIPoint end);
  PDIError AddCurve(const PDICubic& curve);
  PDIError AddCurvePoint(PDIPointD point, PDIPointD direction);
  PDIError Add(const PDIStrokeVertex& vertex);
  PDIPointD PenDirection(PDIPointD deviceDirection) const;

  const PDIStrokePen& pen_;
  PDIPath::Iterator next_;
  PDIPath::Iterator end_;
  PDIBoxD interest_;
  PoolVector<PDIStrokeVertex>& vertices_;
  PDIPoint current_;  // the last vertex, in device space
};

}  // namespace inkcount
