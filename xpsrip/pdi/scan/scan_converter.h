// Polygons into rows of spans, for both fill rules and both pixel rules.
//
// A row costs time in proportion to the edges that cross it, however tangled they are: a few are kept in order as they
// move, and a crowd is tallied by column without being sorted at all. Rows that only upright edges cross are found
// once for their whole stretch.
#pragma once

#include <cstdint>

#include "xpsrip/pdi/path/vertex_list.h"
#include "xpsrip/pdi/scan/edge.h"
#include "xpsrip/pdi/scan/span.h"

namespace inkcount {

// Keeps its buffers from one polygon to the next.
class PDIScanConverter {
 public:
  explicit PDIScanConverter(PMPool& pool);

  // Hands the polygon's pixels within `window`, which lies on the device, to the sink. kOutOfMemory also when
  // its edges cross more than a billion rows between them.
  PDIError Convert(const PDIVertexList& polygon, PDIFillRule fillRule, PDIPixelRule pixelRule, const PixelBox& window,
                   PDIRowSink sink);

 private:
  // How both numbers change from the column before.
  struct ColumnTally {
    int32_t winding = 0;
    int32_t edgesPainting = 0;
  };

  // Where an edge goes in the order of rows, then columns.
  struct EdgeKey {
    uint64_t order;
    uint32_t edge;  // the job's pool cannot hold 2^32 edges
  };

  PDIError SortEdges();
  PDIError SortEdgesByKey();
  template <PDIPixelRule kRule>
  PDIError Scan(PDIRowSink sink);
  template <PDIPixelRule kRule>
  int32_t LastRowLike(int32_t row) const;
  template <PDIPixelRule kRule>
  PDIError FindSpans(int32_t lastRow);
  template <PDIPixelRule kRule>
  void StepActiveEdges(int32_t row);
  void DropEdgesEndingBefore(int32_t row);

  // Whether an edge that is not yet active begins in the row. Asked inline, since most stretches of rows begin none.
  bool EdgesBeginIn(int32_t row) const { return nextEdge_ < order_.size() && order_[nextEdge_]->firstRow == row; }
  PDIError ActivateEdges(int32_t row);
  bool IsCrowded() const;
  void SortActiveEdges();
  template <PDIPixelRule kRule>
  void WalkAndStepEdges(int32_t nextRow);
  PDIError TallyEdges();
  void AddSpan(int32_t x0, int32_t x1);
  bool IsInside(int32_t winding) const { return (winding & windingMask_) != 0; }

  PoolVector<PDIFillEdge> edges_;
  PoolVector<PDIFillEdge*> order_;  // by first row, then from left to right
  PoolVector<EdgeKey> keys_;
  PoolVector<uint32_t> rowEnds_;  // of the edges that begin in each row, while they are counted
  size_t nextEdge_ = 0;
  // In order of columns. Edges are large, and a row that gains or loses one moves those beyond it in this list, so
  // the list holds where they lie in `edges_`.
  PoolVector<PDIFillEdge*> active_;
  int32_t firstLastRow_ = INT32_MAX;  // the last row of the active edge that ends first
  PoolVector<PDISpan> spans_;
  PoolVector<ColumnTally> tallies_;
  PixelBox window_;
  int32_t windingMask_ = 0;
};

}  // namespace inkcount
