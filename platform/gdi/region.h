// A set of pixels, as bands from top to bottom, each of rectangles of one height from left to right.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/gdi/budget.h"
#include "platform/gdi/geometry.h"
#include "platform/gdi/path.h"

namespace inkcount::gdi {

// With the numbers that records use.
enum class RegionOp : uint32_t { kAnd = 1, kOr, kXor, kDiff, kCopy };

class Region {
 public:
  Region(Budget& budget, const Rect& rect);
  // What lies outside the window is lost, unless the path is an upright box.
  Region(const Path& path, FillRule rule, const Rect& window);

  // For kCopy the result is `other`.
  Region Combine(RegionOp op, const Region& other) const;
  Region Shifted(int32_t dx, int32_t dy) const;

  const Rect& bounds() const { return bounds_; }
  std::span<const Rect> rects() const { return rects_.span(); }

  // Calls visit(left, right) for each part of the span that lies within the region.
  template <typename Visit>
  void Cut(int32_t y, int32_t left, int32_t right, Visit visit) const {
    const Rect* rect = std::partition_point(
        rects_.begin(), rects_.end(), [&](const Rect& r) { return r.bottom <= y || (r.top <= y && r.right <= left); });
    for (; rect != rects_.end() && rect->top <= y && rect->left < right; ++rect) {
      visit(std::max(left, rect->left), std::min(right, rect->right));
    }
  }

 private:
  explicit Region(Budget& budget) : rects_(budget) {}

  // Rectangles come in order; a band that continues the one above it is merged with it when it ends.
  void Add(const Rect& rect);
  void EndBand();
  void AddBand(RegionOp op, std::span<const Rect> a, std::span<const Rect> b, int32_t top, int32_t bottom);

  List<Rect> rects_;
  Rect bounds_;
  size_t previousBand_ = 0;
  size_t currentBand_ = 0;
};

}  // namespace inkcount::gdi
