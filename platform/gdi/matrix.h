// Points, boxes and affine matrices of the plane.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

namespace inkcount::gdi {

struct Point {
  friend bool operator==(Point, Point) = default;

  double x = 0;
  double y = 0;
};

inline Point operator+(Point p, Point q) { return {p.x + q.x, p.y + q.y}; }
inline Point operator-(Point p, Point q) { return {p.x - q.x, p.y - q.y}; }
inline Point operator*(Point p, double factor) { return {p.x * factor, p.y * factor}; }
inline Point operator-(Point p) { return p * -1; }
inline double Dot(Point p, Point q) { return p.x * q.x + p.y * q.y; }
inline double Cross(Point p, Point q) { return p.x * q.y - p.y * q.x; }
inline double Length(Point p) { return std::sqrt(Dot(p, p)); }
// Compares each axis by itself, so the reach is a square and not a circle. A NaN is near nothing.
inline bool AreNear(Point p, Point q, double reach) {
  return std::abs(p.x - q.x) <= reach && std::abs(p.y - q.y) <= reach;
}

struct Box {
  // The seed for `Include`. A default box would not do, since it already holds the origin.
  static Box Around(Point p) { return {p.x, p.y, p.x, p.y}; }

  bool Contains(const Box& inner) const { return inner.x0 >= x0 && inner.y0 >= y0 && inner.x1 <= x1 && inner.y1 <= y1; }
  Box Grown(double by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
  void Include(Point p) { *this = {std::min(x0, p.x), std::min(y0, p.y), std::max(x1, p.x), std::max(y1, p.y)}; }

  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
};

// Takes (1, 0) to (a, b) and (0, 1) to (c, d), and then moves by (tx, ty).
struct Matrix {
  // Members that are not named keep their defaults, which are those of the identity.
  static Matrix Translation(double x, double y) { return {.tx = x, .ty = y}; }
  static Matrix Scaling(double x, double y) { return {.a = x, .d = y}; }

  double Determinant() const { return a * d - c * b; }
  bool IsFinite() const {
    const auto all = {a, b, c, d, tx, ty};
    return std::all_of(all.begin(), all.end(), [](double value) { return std::isfinite(value); });
  }

  // Leaves out the translation, as suits differences between points.
  Point MapDistance(Point v) const { return Point{a, b} * v.x + Point{c, d} * v.y; }
  Point Map(Point p) const { return MapDistance(p) + Point{tx, ty}; }
  // Takes all four corners, because a rotation can make any of them the outermost. The result is
  // in order even if the matrix mirrors: scaling x by -1 turns 0 to 2 into -2 to 0.
  Box MapBox(const Box& box) const {
    Box bounds = Box::Around(Map({box.x0, box.y0}));
    for (Point corner : {Point{box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}}) bounds.Include(Map(corner));
    return bounds;
  }

  // Applies this matrix first. Scaling by 2 and then moving by 5 takes 1 to 7; the other order
  // gives 12.
  Matrix Then(const Matrix& next) const {
    const Point u = next.MapDistance({a, b}), v = next.MapDistance({c, d}), shift = next.Map({tx, ty});
    return {u.x, u.y, v.x, v.y, shift.x, shift.y};
  }

  // A zero determinant needs no test of its own, since the divisions then give infinities or NaN.
  // An infinite one does: it would turn the quotients into zeros, which look finite.
  std::optional<Matrix> Inverse() const {
    const double area = Determinant();
    const Matrix inverse = {
        d / area, -b / area, -c / area, a / area, (c * ty - d * tx) / area, (b * tx - a * ty) / area};
    return std::isfinite(area) && inverse.IsFinite() ? std::optional(inverse) : std::nullopt;
  }

  double a = 1;
  double b = 0;
  double c = 0;
  double d = 1;
  double tx = 0;
  double ty = 0;
};

}  // namespace inkcount::gdi
