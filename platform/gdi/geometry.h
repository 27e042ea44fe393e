// Positions on the bitmap. Pixel (x, y) is the square from there to (x + 1, y + 1).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/gdi/basics.h"
#include "platform/gdi/matrix.h"

namespace inkcount::gdi {

// No pixel position lies further out, so that sums and differences of two fit 32 bits.
inline constexpr int32_t kFar = 1 << 29;

// The nearest boundary between pixels. A half goes down, as it does when a polygon is filled.
inline int32_t Snap(double position) {
  return std::clamp(SaturateCast<int32_t>(std::ceil(position - 0.5)), -kFar, kFar);
}

// Whole pixels, without the right and bottom borders.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  static constexpr Rect Everything() { return {-kFar, -kFar, kFar, kFar}; }
  // The pixels whose centres lie in the box, and the pixels that it touches.
  static Rect Within(const Box& box) { return {Snap(box.x0), Snap(box.y0), Snap(box.x1), Snap(box.y1)}; }
  static Rect Around(const Box& box) { return Within(box.Grown(0.5)); }

  bool empty() const { return left >= right || top >= bottom; }
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
  int64_t area() const { return empty() ? 0 : int64_t{width()} * height(); }
  Box box() const { return {double(left), double(top), double(right), double(bottom)}; }
  bool Contains(int32_t x, int32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
  Rect Intersect(const Rect& other) const {
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
  }
};

// Takes the pixels from `left` up to but without `right` of row `y`.
using SpanSink = Callback<void(int32_t y, int32_t left, int32_t right)>;

inline bool IsUpright(const Matrix& m) { return m.b == 0 && m.c == 0; }

// What the matrix makes of a unit of length along each axis.
inline Point AxisScales(const Matrix& m) { return {Length(Point{m.a, m.b}), Length(Point{m.c, m.d})}; }

// Maps (0, 0), (1, 0) and (0, 1) to the three points.
inline Matrix Spanning(Point origin, Point xEnd, Point yEnd) {
  return {xEnd.x - origin.x, xEnd.y - origin.y, yEnd.x - origin.x, yEnd.y - origin.y, origin.x, origin.y};
}

// Maps the unit square onto the box.
inline Matrix Spanning(const Box& box) { return {box.x1 - box.x0, 0, 0, box.y1 - box.y0, box.x0, box.y0}; }

}  // namespace inkcount::gdi
