// The pixels of polygons whose rows are each crossed by a few sides only, under a clip, found without the general scan
// converter: the bands and rings of a gradient are thousands of such polygons, each as tall as the gradient, and the
// general scan costs several times as much for each of their rows as stepping their sides does.
//
// The pixels are exactly those of PDIClipRegion::Scan under the pixel-centre rule and the even-odd rule, since each
// side is stepped as the scan converter steps it. Their rows are stacked into trapezoids where they are found, since a
// call for each row would cost as much as the row.
#pragma once

#include <cstdint>
#include <span>

#include "xpsrip/dl/renderer.h"
#include "xpsrip/pdi/clip/clip_region.h"
#include "xpsrip/pdi/fill/span_merger.h"
#include "xpsrip/pdi/path/vertex_list.h"
#include "xpsrip/pm/work_meter.h"

namespace inkcount {

// The most sides that may cross one row.
inline constexpr size_t kPDIFewSides = 8;

// Where a fill of few sides paints, the origin subtracted from its pixels, and what it works with.
struct PDIFewSidesFill {
  DLRenderer& target;
  BasicPoint<int32_t> origin;
  PMWorkMeter& work;
  PDIScanBuffers& buffers;
  PDISpanMerger& merger;  // its buffers are used
};

// Fills the pixels of the figures of all the polygons, together and by the even-odd rule, that the clip lets through.
// `taken` is false, and nothing is done, when more sides cross a row or a point lies far outside any device.
// kOutOfMemory also when the work meter runs out.
PDIError PDIFillFewSides(const PDIClipRegion& clip, std::span<const PDIVertexList* const> polygons,
                         const PDIFewSidesFill& fill, bool& taken);

// The sides of a polygon that cross rows of a clip's window, ordered by their first rows, for a polygon that is filled
// with several others in turn: a border that two rings of a radial gradient share is collected and sorted once.
class PDIPolygonSides {
 public:
  explicit PDIPolygonSides(PMPool& pool) : sides_(pool, PMFlag::kEngine) {}

  // Replaces the sides by those of the polygon under the clip; the polygon must outlive them.
  PDIError Collect(const PDIClipRegion& clip, const PDIVertexList& polygon);

  const PDIVertexList& polygon() const { return *polygon_; }
  // The clip's window that they were collected for.
  const PixelBox& window() const { return window_; }
  std::span<const PDIBandSide> sides() const { return sides_.span(); }
  // No row is crossed by more of them, if perhaps by fewer; kPDIFewSides + 1 stands for more than kPDIFewSides.
  size_t mostInARow() const { return mostInARow_; }

 private:
  const PDIVertexList* polygon_ = nullptr;
  PixelBox window_;
  PoolVector<PDIBandSide> sides_;
  size_t mostInARow_ = 0;
};

// The same for two polygons whose sides were collected under this clip.
PDIError PDIFillFewSides(const PDIClipRegion& clip, const PDIPolygonSides& first, const PDIPolygonSides& second,
                         const PDIFewSidesFill& fill, bool& taken);

}  // namespace inkcount
