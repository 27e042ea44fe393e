/*
 * Builds and combines sets of pixels held as sorted bands of rectangles. Rectangles enter through
 * Add from top to bottom and, within a band, from left to right; EndBand then merges a band with
 * the one above if they line up. Combine sweeps down two regions at once, and AddBand sweeps
 * across each pair of bands. When the budget runs out, a result holds only what was built until
 * then.
 */
#include "platform/gdi/region.h"

#include <limits>
#include <tuple>

#include "platform/gdi/rasterizer.h"

namespace inkcount::gdi {
namespace {

constexpr int32_t kNever = std::numeric_limits<int32_t>::max();
constexpr int64_t kRectSteps = 50;

// False for a point in neither set, whatever the operation, so AddBand adds nothing in the last
// stretch, which runs on to kNever.
bool Keeps(RegionOp op, bool inA, bool inB) {
  switch (op) {
    case RegionOp::kAnd: return inA && inB;
    case RegionOp::kOr: return inA || inB;
    case RegionOp::kXor: return inA != inB;
    case RegionOp::kDiff: return inA && !inB;
    case RegionOp::kCopy: break;
  }
  return inB;
}

// Drops the bands above row y and returns the one that holds it, if any. Lowers `until` to where that changes.
std::span<const Rect> BandAt(std::span<const Rect>& rects, int32_t y, int32_t& until) {
  while (!rects.empty() && rects[0].bottom <= y) rects = rects.subspan(1);
  if (rects.empty()) return {};
  // For a band from 10 to 20, row 5 gives no rectangles and 10 as the next change; row 10 gives
  // the band and 20.
  until = std::min(until, rects[0].top > y ? rects[0].top : rects[0].bottom);
  return {rects.begin(), std::find_if(rects.begin(), rects.end(), [&](const Rect& rect) { return rect.top > y; })};
}

// The same along a band: tells whether column x is inside.
bool InsideAt(std::span<const Rect>& band, int32_t x, int32_t& until) {
  while (!band.empty() && band[0].right <= x) band = band.subspan(1);
  if (band.empty()) return false;
  until = std::min(until, band[0].left > x ? band[0].left : band[0].right);
  return band[0].left <= x;
}

}  // namespace

Region::Region(Budget& budget, const Rect& rect) : rects_(budget) { Add(rect); }

Region::Region(const Path& path, FillRule rule, const Rect& window) : rects_(path.budget()) {
  if (path.IsUprightBox()) {
    Add(Rect::Within(path.Bounds()));
    return;
  }
  List<Rect> spans(path.budget());
  FillPath(path, rule, window, [&](int32_t y, int32_t left, int32_t right) { spans.Add({left, y, right, y + 1}); });
  if (!path.budget().Spend(spans.size() * kRectSteps)) return;
  const auto before = [](const Rect& a, const Rect& b) { return std::tie(a.top, a.left) < std::tie(b.top, b.left); };
  // Spans come tile by tile, so a wide path delivers them out of the order that Add needs.
  if (!std::is_sorted(spans.begin(), spans.end(), before)) std::sort(spans.begin(), spans.end(), before);
  for (const Rect& span : spans) {
    if (!rects_.empty() && rects_.back().top != span.top) EndBand();
    Add(span);
  }
  EndBand();
}

void Region::Add(const Rect& rect) {
  if (rect.empty()) return;
  if (rects_.empty()) bounds_ = rect;
  // The top stays that of the first rectangle and the bottom is that of the latest, which holds
  // only because bands come downwards.
  bounds_ = {std::min(bounds_.left, rect.left), bounds_.top, std::max(bounds_.right, rect.right), rect.bottom};
  if (!rects_.empty() && rects_.back().top == rect.top && rects_.back().right == rect.left) {
    rects_.back().right = rect.right;
  } else {
    rects_.Add(rect);
  }
}

void Region::EndBand() {
  const std::span<Rect> above = rects_.span().subspan(previousBand_, currentBand_ - previousBand_);
  const std::span<Rect> band = rects_.span().subspan(currentBand_);
  // Comes up after a merge, when the constructor ends a band that is already gone, and for empty
  // stretches in a sweep. Going on would make the band above look empty and stop later rows from
  // merging with it.
  if (band.empty()) return;
  const auto continues = [](const Rect& a, const Rect& b) {
    return a.bottom == b.top && a.left == b.left && a.right == b.right;
  };
  // Rows 3 and 4, each with a span from 10 to 20, become one rectangle from 3 to 5.
  if (std::equal(above.begin(), above.end(), band.begin(), band.end(), continues)) {
    for (Rect& rect : above) rect.bottom = band[0].bottom;
    rects_.Truncate(currentBand_);
  } else {
    previousBand_ = std::exchange(currentBand_, rects_.size());
  }
}

void Region::AddBand(RegionOp op, std::span<const Rect> a, std::span<const Rect> b, int32_t top, int32_t bottom) {
  // Each step goes to the next edge of either band. For 0-10 and 5-15, kXor adds 0-5 and 10-15,
  // while kOr adds three pieces that Add joins into 0-15.
  for (int32_t x = -kFar, until; x != kNever; x = until) {
    until = kNever;
    const bool inA = InsideAt(a, x, until), inB = InsideAt(b, x, until);
    if (Keeps(op, inA, inB)) Add({x, top, until, bottom});
  }
  EndBand();
}

Region Region::Combine(RegionOp op, const Region& other) const {
  Region result(rects_.budget());
  std::span<const Rect> a = rects(), b = other.rects();
  for (int32_t y = -kFar, until; y != kNever; y = until) {
    until = kNever;
    const std::span<const Rect> bandA = BandAt(a, y, until), bandB = BandAt(b, y, until);
    if (!rects_.budget().Spend((1 + bandA.size() + bandB.size()) * kRectSteps)) break;
    result.AddBand(op, bandA, bandB, y, until);
  }
  return result;
}

Region Region::Shifted(int32_t dx, int32_t dy) const {
  Region result(rects_.budget());
  if (!rects_.budget().Spend(rects_.size() * kRectSteps)) return result;
  for (const Rect& r : rects_) {
    // All rectangles move alike, so their order and bands stand and EndBand is not needed.
    result.Add(Rect::Everything().Intersect({r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}));
  }
  return result;
}

}  // namespace inkcount::gdi
