// A set of pixels, kept as bands of rows that have the same spans. Once built it is shared and never changed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "xpsrip/pdi/scan/span.h"
#include "xpsrip/pm/ref.h"
#include "xpsrip/pm/vector.h"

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

  // Hands on what the rows have in common with the region. `scratch` holds the spans meanwhile. `cursor` is
  // 0 for the first rows of a shape, and spares those below them the search for their place in the region.
  PDIError Intersect(const PDIRows& rows, size_t& cursor, PoolVector<PDISpan>& scratch, PDIRowSink sink) const;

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

}  // namespace inkcount
