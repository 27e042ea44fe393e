// The pieces of a stroke's outline: caps, joins and arcs, collected into one polygon at a time.
//
// Every outline runs forwards along the left of the line and comes back along what is then again its left. All
// polygons of a stroke therefore wind the same way, and the nonzero rule paints their union however they overlap.
#pragma once

#include <span>

#include "xpsrip/base/function_ref.h"
#include "xpsrip/pdi/stroke/pen.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

// Gets the finished polygons, in device space.
using PDIPolygonSink = FunctionRef<PDIError(std::span<const PDIPoint>)>;

// A vertex as one side of the outline passes it.
struct PDIStrokeCorner {
  PDIStrokeVertex vertex;
  // The length of the shorter of its two segments when both are lines, else 0.
  double room = 0;

  PDIStrokeCorner Reversed() const {
    return {{vertex.at, -vertex.out, -vertex.in, vertex.inKind, vertex.outKind}, room};
  }
};

// Arguments are in pen space. A point that cannot be stored fails the next Emit.
class PDIStrokePolygonBuilder {
 public:
  PDIStrokePolygonBuilder(const PDIStrokePen& pen, PoolVector<PDIPoint>& points, PDIPolygonSink sink);

  // From now on clipped miters end half a line width from their vertex.
  void ForbidMiters() { clippedMiterLength_ = pen_.halfWidth; }

  void AddPoint(PDIPointD p);
  // From the left side round the end of a line that arrives in `direction`, to its right side.
  void AddCap(PDILineCap cap, PDIPointD end, PDIPointD direction);
  // From the left side of the incoming segment to that of the outgoing one.
  void AddJoin(const PDIStrokeCorner& corner);
  // The same at a turn to the right, closed through the vertex.
  void AddWedge(const PDIStrokeCorner& corner);

  // Hands the polygon to the sink and starts the next.
  PDIError Emit();

 private:
  // From the line to its left side.
  PDIPointD Offset(PDIPointD direction) const { return PDIPointD{-direction.y, direction.x} * pen_.halfWidth; }

  void AddDevicePoint(PDIPointD p);
  void AddInnerJoin(const PDIStrokeCorner& corner);
  void AddOuterJoin(const PDIStrokeVertex& vertex);
  PDILineJoin JoinAt(const PDIStrokeVertex& vertex) const;
  void AddRoundJoin(const PDIStrokeVertex& vertex);
  void AddArc(PDIPointD centre, PDIPointD fromDirection, PDIPointD toDirection);

  const PDIStrokePen& pen_;
  PoolVector<PDIPoint>& points_;
  PDIPolygonSink sink_;
  double clippedMiterLength_;
  PDIError status_ = PDIError::kOk;
};

}  // namespace inkcount
