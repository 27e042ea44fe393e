// Building pixel regions, and meeting them with boxes; rows meet them in the header, inlined with their sink.
#include "xpsrip/pdi/clip/pixel_region.h"

#include <algorithm>

#include "xpsrip/pm/work_costs.h"

namespace inkcount {

// The rows need at least one span, sorted from left to right, since the first and last give the
// bounds. Rows directly below the last band with equal spans only lengthen it: after a band ending
// at row 2, rows 3 to 4 move its end to 4.
PDIError PDIPixelRegion::Append(const PDIRows& rows) {
  bounds_ = bounds_.Union({rows.spans.front().x0, rows.y0, rows.spans.back().x1, rows.y1});
  if (!empty() && bands_.back().y1 + 1 == rows.y0) {
    const std::span<const PDISpan> above = SpansOf(bands_.back());
    if (std::equal(above.begin(), above.end(), rows.spans.begin(), rows.spans.end())) {
      bands_.back().y1 = rows.y1;
      return PDIError::kOk;
    }
  }
  const Band band{rows.y0, rows.y1, spans_.size(), rows.spans.size()};
  return PDIMemoryStatus(spans_.Append(rows.spans) && bands_.Push(band));
}

// Bands are sorted and do not overlap, so a binary search finds the one holding row y, or else the
// next below it, or the end.
const PDIPixelRegion::Band* PDIPixelRegion::FirstBandFrom(int32_t y) const {
  return std::partition_point(bands_.begin(), bands_.end(), [y](const Band& band) { return band.y1 < y; });
}

PDIClipRelation PDIPixelRegion::Test(const PixelBox& box) const {
  bool meets = false;
  int32_t firstUncoveredRow = box.y0;
  ForEachBand(box.y0, box.y1, [&](const PDIRows& rows) {
    spans_.pool().work().Charge(cost::ClipBand(0));
    const std::span<const PDISpan> spans = PDISpansFrom(rows.spans, box.x0);
    if (!spans.empty() && spans[0].x0 <= box.x1) {
      meets = true;
      // Coverage must run on without a gap. For rows 2 to 5, full bands 2 to 3 and 4 to 5 move the
      // first uncovered row to 4 and then 6, which is inside; if the second began at 5, it would
      // stay at 4.
      if (rows.y0 == firstUncoveredRow && spans[0].x0 <= box.x0 && spans[0].x1 >= box.x1) {
        firstUncoveredRow = rows.y1 + 1;
      }
    }
    // Once something meets the box and a row is left uncovered, the answer can only be kPartly, so
    // the search ends.
    return !meets || firstUncoveredRow > rows.y1;
  });
  if (!meets) return PDIClipRelation::kOutside;
  return firstUncoveredRow > box.y1 ? PDIClipRelation::kInside : PDIClipRelation::kPartly;
}

size_t PDIAddCommonSpans(std::span<const PDISpan> a, std::span<const PDISpan> b, PoolVector<PDISpan>& out) {
  size_t steps = 0;
  for (auto p = a.begin(), q = b.begin(); p != a.end() && q != b.end(); ++steps) {
    const PDISpan common{std::max(p->x0, q->x0), std::min(p->x1, q->x1)};
    if (common.x0 <= common.x1) out.pushReserved(common);
    // The span that ends first can meet nothing further. With 0-3 and 6-9 against 2-7, this yields
    // 2-3 and 6-7 in two steps. Each step adds at most one span, which keeps within the reserved
    // room.
    ++(p->x1 < q->x1 ? p : q);
  }
  return steps;
}

}  // namespace inkcount
