// A rectangle of whole device pixels, the unit in which clips, bands and marks are measured.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "xpsrip/base/checked.h"

namespace inkcount {

// Both corners lie inside the box. A default box is empty, and is the neutral element of Union.
struct PixelBox {
  int32_t x0 = std::numeric_limits<int32_t>::max();
  int32_t y0 = std::numeric_limits<int32_t>::max();
  int32_t x1 = std::numeric_limits<int32_t>::min();
  int32_t y1 = std::numeric_limits<int32_t>::min();

  static constexpr PixelBox FromSize(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return {};
    return {x, y, SaturateCast<int32_t>(int64_t{x} + width - 1), SaturateCast<int32_t>(int64_t{y} + height - 1)};
  }

  // The neutral element of Intersect.
  static constexpr PixelBox Unbounded() {
    constexpr PixelBox kEmpty;
    return {kEmpty.x1, kEmpty.y1, kEmpty.x0, kEmpty.y0};
  }

  constexpr bool empty() const { return x0 > x1 || y0 > y1; }
  constexpr int32_t width() const { return empty() ? 0 : SaturateCast<int32_t>(int64_t{x1} - x0 + 1); }
  constexpr int32_t height() const { return empty() ? 0 : SaturateCast<int32_t>(int64_t{y1} - y0 + 1); }

  constexpr bool Contains(int32_t x, int32_t y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
  constexpr bool Contains(const PixelBox& other) const {
    return other.empty() || (other.x0 >= x0 && other.x1 <= x1 && other.y0 >= y0 && other.y1 <= y1);
  }

  [[nodiscard]] constexpr PixelBox Intersect(const PixelBox& other) const {
    return {std::max(x0, other.x0), std::max(y0, other.y0), std::min(x1, other.x1), std::min(y1, other.y1)};
  }

  // The smallest box around both.
  [[nodiscard]] constexpr PixelBox Union(const PixelBox& other) const {
    if (other.empty()) return *this;
    if (empty()) return other;
    return {std::min(x0, other.x0), std::min(y0, other.y0), std::max(x1, other.x1), std::max(y1, other.y1)};
  }

  friend constexpr bool operator==(const PixelBox&, const PixelBox&) = default;
};

}  // namespace inkcount
