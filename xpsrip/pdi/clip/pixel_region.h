// A set of pixels, kept as bands of rows that have the same spans. Once built it is shared and never changed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "xpsrip/pdi/scan/span.h"
#include "xpsrip/pm/ref.h"
#include "xpsrip/pm/vector.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {

enum class PDIClipRelation { kOutside = -1, kPartly = 0, kInside = 1 };

class PDIPixelRegion final : public RefCounted {
 public:
  explicit PDIPixelRegion(PMPool& pool) : bands_(pool, PMFlag::kEngine), spans_(pool, PMFlag::kEngine) {}

  // Adds rows below all earlier ones.
  PDIError Append(const PDIRows& rows);

  bool empty() const { return bands_.empty(); }
  const PixelBox& bounds() const { return bounds_; }

  PDIClipRelation Test(const PixelBox& box) const;

  // Hands on what the rows have in common with the region to sink(rows). `scratch` holds the spans meanwhile. `cursor`
  // is 0 for the first rows of a shape, and spares those below them the search for their place in the region.
  template <typename Sink>
  PDIError Intersect(const PDIRows& rows, size_t& cursor, PoolVector<PDISpan>& scratch, Sink&& sink) const;

  // The rows from y on that have the same spans as row y, none if it has none, as far as the region reaches. `cursor`
  // is 0 for the first row asked for, and spares the rows below it the search for their place in the region.
  PDIRows RowsFrom(int32_t y, size_t& cursor) const;

  // Calls `visit` with the region's rows from y0 to y1, top to bottom, until it answers false.
  template <typename Visit>
  void ForEachBand(int32_t y0, int32_t y1, Visit visit) const {
    for (const Band* band = FirstBandFrom(y0); band != bands_.end() && band->y0 <= y1; ++band) {
      if (!visit(PDIRows{std::max(band->y0, y0), std::min(band->y1, y1), SpansOf(*band)})) return;
    }
  }

 private:
  struct Band {
    int32_t y0;
    int32_t y1;
    size_t firstSpan;
    size_t spanCount;
  };

  const Band* FirstBandFrom(int32_t y) const;
  // A band's spans lie within the list, so they need no check on the way.
  std::span<const PDISpan> SpansOf(const Band& band) const { return {spans_.data() + band.firstSpan, band.spanCount}; }

  // Moves the cursor to the first band that does not lie above row y.
  void Seek(int32_t y, size_t& cursor) const;

  // Hands on the spans of `rows` from column x on.
  template <typename Sink>
  static PDIError PassFrom(const PDIRows& rows, int32_t x, PoolVector<PDISpan>& scratch, Sink& sink);

  PoolVector<Band> bands_;
  PoolVector<PDISpan> spans_;
  PixelBox bounds_;
};

// Inlined, since a scan asks for each row of a clip that changes from row to row.
inline void PDIPixelRegion::Seek(int32_t y, size_t& cursor) const {
  const auto liesAbove = [&] { return cursor < bands_.size() && bands_[cursor].y1 < y; };
  if (liesAbove()) ++cursor;
  if (liesAbove()) cursor = FirstBandFrom(y) - bands_.begin();
}

inline PDIRows PDIPixelRegion::RowsFrom(int32_t y, size_t& cursor) const {
  Seek(y, cursor);
  if (cursor == bands_.size()) return {y, INT32_MAX, {}};
  const Band& band = bands_[cursor];
  return band.y0 > y ? PDIRows{y, band.y0 - 1, {}} : PDIRows{y, band.y1, SpansOf(band)};
}

// Adds the columns that both rows of spans have to `out`, which has room for as many spans as the two rows together.
// Gives the number of steps taken.
size_t PDIAddCommonSpans(std::span<const PDISpan> a, std::span<const PDISpan> b, PoolVector<PDISpan>& out);

// Inlined with the sink, since the rows of a box under a clip cost little more than the call for each.
template <typename Sink>
PDIError PDIPixelRegion::Intersect(const PDIRows& rows, size_t& cursor, PoolVector<PDISpan>& scratch,
                                   Sink&& sink) const {
  Seek(rows.y0, cursor);
  PMWorkMeter& work = scratch.pool().work();
  for (const Band* band = bands_.begin() + cursor; band != bands_.end() && band->y0 <= rows.y1; ++band) {
    const PDIRows whole{std::max(band->y0, rows.y0), std::min(band->y1, rows.y1), rows.spans};
    const std::span<const PDISpan> own = PDISpansFrom(SpansOf(*band), rows.spans.front().x0);
    if (own.empty()) {
      work.Charge(cost::ClipBand(0));
      continue;
    }
    // Mostly the clip's first span reaches past the rows, which it can then cut only at their left, in as many steps as
    // the merge of the two would take.
    if (own.front().x1 >= rows.spans.back().x1) {
      work.Charge(cost::ClipBand(rows.spans.size()));
      RETURN_IF_FAILED(PassFrom(whole, own.front().x0, scratch, sink));
      continue;
    }

    scratch.clear();
    if (!scratch.ReserveMore(rows.spans.size() + own.size())) return PDIError::kOutOfMemory;
    work.Charge(cost::ClipBand(PDIAddCommonSpans(own, rows.spans, scratch)));
    if (!scratch.empty()) RETURN_IF_FAILED(sink(PDIRows{whole.y0, whole.y1, scratch.span()}));
  }
  return PDIError::kOk;
}

template <typename Sink>
PDIError PDIPixelRegion::PassFrom(const PDIRows& rows, int32_t x, PoolVector<PDISpan>& scratch, Sink& sink) {
  const std::span<const PDISpan> spans = PDISpansFrom(rows.spans, x);
  if (spans.empty()) return PDIError::kOk;
  if (spans.front().x0 >= x) return sink(PDIRows{rows.y0, rows.y1, spans});
  if (spans.size() == 1) {
    const PDISpan cut{x, spans.front().x1};
    return sink(PDIRows{rows.y0, rows.y1, {&cut, 1}});
  }
  scratch.clear();
  if (!scratch.Append(spans)) return PDIError::kOutOfMemory;
  scratch.front().x0 = x;
  return sink(PDIRows{rows.y0, rows.y1, scratch.span()});
}

}  // namespace inkcount
