// A polygon in device space: what a path is once its curves are flattened. Fills and clips work on nothing else.
#pragma once

#include <cstdint>
#include <span>

#include "xpsrip/base/matrix.h"
#include "xpsrip/pdi/path/flatten.h"
#include "xpsrip/pdi/path/path.h"

namespace inkcount {

// Figures of at least two points each, implicitly closed. Repeated points and the inner points of a straight
// horizontal or vertical run are dropped as they arrive, so that rectangles are recognised however they were written.
class PDIVertexList {
 public:
  explicit PDIVertexList(PMPool& pool) : points_(pool, PMFlag::kEngine), figureStarts_(pool, PMFlag::kEngine) {}

  void Clear();
  void MoveTo(PDIPoint p);
  PDIError LineTo(PDIPoint p);

  // Both replace the contents. Curves are only followed as far as they matter to the pixels of `interest`.
  PDIError PDIGluePath(const PDIPath& path, PDIFlatness flatness, const PDIBoxD& interest);
  PDIError Assign(std::span<const PDIPoint> polygon);

  bool empty() const { return points_.empty(); }
  size_t pointCount() const { return points_.size(); }
  size_t figureCount() const { return figureStarts_.size(); }
  std::span<const PDIPoint> figure(size_t index) const;
  const PDIBox& box() const { return box_; }

  // One upright rectangle, to a 256th of a pixel or to whole pixels.
  bool IsExactRect() const { return IsRect(0); }
  bool IsPixelRect() const;

  bool operator==(const PDIVertexList& other) const;

 private:
  bool IsRect(int ignoredBits) const;
  PDIError AddLines(std::span<const PDIPoint> ends);
  PDIError AddCurve(const PDICubic& curve, PDIFlatness flatness, const PDIBoxD& interest);
  // In line: it runs for every vertex of every fill.
  [[gnu::always_inline]] bool MakesLastPointRedundant(PDIPoint next) const;

  PoolVector<PDIPoint> points_;
  PoolVector<size_t> figureStarts_;
  PDIBox box_;
  // A figure exists only once it has a line; until then its start waits here.
  PDIPoint pendingStart_;
  bool inFigure_ = false;
};

}  // namespace inkcount
