// Cuts subpaths into dashes.
//
// The work is bounded by what can be seen: stretches beyond the pen's reach of the visible box are jumped over, a
// pattern far finer than a pixel is stretched with its proportions kept, and one stroke has only so many dashes.
#pragma once

#include <span>

#include "xpsrip/base/function_ref.h"
#include "xpsrip/pdi/stroke/subpath_reader.h"

namespace inkcount {

// A stretch of line that is drawn in one go. A single vertex is drawn as its two caps, back to back.
struct PDIStrokeRun {
  std::span<const PDIStrokeVertex> vertices;
  PDILineCap startCap = PDILineCap::kFlat;
  PDILineCap endCap = PDILineCap::kFlat;
};

class PDIDasher {
 public:
  using Sink = FunctionRef<PDIError(const PDIStrokeRun&)>;

  // The pattern is not solid. `dash` is a buffer for the vertices of one dash.
  PDIDasher(const PDIStrokePen& pen, const PDIDashPattern& pattern, PoolVector<PDIStrokeVertex>& dash, Sink sink);

  bool StartsInDash() const { return CursorAt(pattern_.phase()).inDash(); }

  // Hands the dashes of a subpath of at least two vertices to the sink. kOutOfMemory also when there are too many.
  PDIError PDIStrokeDashSubpath(const PDIStrokeSubpath& subpath, bool& endsInDash);

 private:
  // A place in the pattern, in the pattern's own units.
  struct Cursor {
    size_t entry = 0;
    double remaining = 0;

    bool inDash() const { return entry % 2 == 0; }
  };
  struct Segment;

  Cursor CursorAt(double position) const;
  double EntryLength(size_t entry) const;

  PDIError Start(const PDIStrokeSubpath& subpath);
  PDIError AddSegment(const Segment& segment);
  PDIError Walk(const Segment& segment, double from, double to);
  PDIError Jump(const Segment& segment, double from, double to);
  PDIError PassVertex(const PDIStrokeVertex& vertex);
  PDIError EndDash(const PDIStrokeVertex& end, PDILineCap cap);

  const PDIStrokePen& pen_;
  const PDIDashPattern& pattern_;
  PoolVector<PDIStrokeVertex>& dash_;
  Sink sink_;
  double scale_;      // pen units for each unit of the pattern
  double tolerance_;  // in pen units: an entry that ends this close behind a vertex ends at it
  int dashesLeft_;
  Cursor cursor_;
  PDILineCap startCap_ = PDILineCap::kFlat;  // of the dash under way, or else of the next
};

}  // namespace inkcount
