// Points, boxes and affine matrices, in single precision (the graphics engine) and double (image placement, strokes).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "xpsrip/base/box.h"
#include "xpsrip/base/checked.h"

namespace inkcount {

// Pi / 180, rounded to single precision.
inline constexpr float kRadiansPerDegree = 0.01745329238474369f;

// A position or a distance vector.
template <typename T>
struct BasicPoint {
  T x = 0;
  T y = 0;

  template <typename U>
  constexpr BasicPoint<U> As() const {
    return {static_cast<U>(x), static_cast<U>(y)};
  }
  bool IsFinite() const { return std::isfinite(x) && std::isfinite(y); }

  friend constexpr bool operator==(BasicPoint, BasicPoint) = default;
  friend constexpr BasicPoint operator+(BasicPoint p, BasicPoint q) { return {p.x + q.x, p.y + q.y}; }
  friend constexpr BasicPoint operator-(BasicPoint p, BasicPoint q) { return {p.x - q.x, p.y - q.y}; }
  friend constexpr BasicPoint operator-(BasicPoint p) { return {-p.x, -p.y}; }
  friend constexpr BasicPoint operator*(BasicPoint p, T factor) { return {p.x * factor, p.y * factor}; }
  friend constexpr T Dot(BasicPoint p, BasicPoint q) { return p.x * q.x + p.y * q.y; }
  friend constexpr T Cross(BasicPoint p, BasicPoint q) { return p.x * q.y - p.y * q.x; }
  friend T Length(BasicPoint p) { return std::sqrt(Dot(p, p)); }
  // Whether the points are at most `tolerance` apart along each axis.
  friend bool AreNear(BasicPoint p, BasicPoint q, T tolerance) {
    return std::abs(p.x - q.x) <= tolerance && std::abs(p.y - q.y) <= tolerance;
  }
};

// An upright box from (x0, y0) to (x1, y1), borders included.
template <typename T>
struct BasicBox {
  T x0 = 0;
  T y0 = 0;
  T x1 = 0;
  T y1 = 0;

  static constexpr BasicBox Around(BasicPoint<T> p) { return {p.x, p.y, p.x, p.y}; }

  static constexpr BasicBox From(const PixelBox& box) { return {T(box.x0), T(box.y0), T(box.x1), T(box.y1)}; }

  // Every border truncated toward zero, saturating.
  constexpr PixelBox Truncated() const {
    return {SaturateCast<int32_t>(x0), SaturateCast<int32_t>(y0), SaturateCast<int32_t>(x1), SaturateCast<int32_t>(y1)};
  }
  template <typename U>
  constexpr BasicBox<U> As() const {
    return {static_cast<U>(x0), static_cast<U>(y0), static_cast<U>(x1), static_cast<U>(y1)};
  }
  constexpr bool IsEmpty() const { return !(x0 <= x1 && y0 <= y1); }
  constexpr bool Contains(const BasicBox& b) const { return x0 <= b.x0 && y0 <= b.y0 && b.x1 <= x1 && b.y1 <= y1; }
  constexpr bool Meets(const BasicBox& b) const { return x0 <= b.x1 && y0 <= b.y1 && b.x0 <= x1 && b.y0 <= y1; }
  constexpr BasicBox Grown(T margin) const { return {x0 - margin, y0 - margin, x1 + margin, y1 + margin}; }
  constexpr BasicBox Intersection(const BasicBox& b) const {
    return {std::max(x0, b.x0), std::max(y0, b.y0), std::min(x1, b.x1), std::min(y1, b.y1)};
  }
  constexpr void Include(BasicPoint<T> p) {
    *this = {std::min(x0, p.x), std::min(y0, p.y), std::max(x1, p.x), std::max(y1, p.y)};
  }

  friend constexpr bool operator==(const BasicBox&, const BasicBox&) = default;
};

// Maps (x, y) to (a x + c y + tx, b x + d y + ty). In every product a term with a zero factor counts as 0, so an
// infinite coefficient does not turn a zero coordinate into NaN. The default is the identity.
template <typename T>
struct BasicMatrix {
  T a = 1;
  T b = 0;
  T c = 0;
  T d = 1;
  T tx = 0;
  T ty = 0;
  // Stamped by the graphics context on every matrix that it concatenates; 0 on all others.
  uint32_t id = 0;

  static constexpr BasicMatrix Translation(T x, T y) { return {1, 0, 0, 1, x, y}; }
  static constexpr BasicMatrix Scaling(T x, T y) { return {x, 0, 0, y, 0, 0}; }
  static BasicMatrix Rotation(T degrees) {
    const double radians = degrees * kRadiansPerDegree;
    const auto cosine = static_cast<T>(std::cos(radians));
    const auto sine = static_cast<T>(std::sin(radians));
    return {cosine, sine, -sine, cosine, 0, 0};
  }

  template <typename U>
  constexpr BasicMatrix<U> As() const {
    return {U(a), U(b), U(c), U(d), U(tx), U(ty), id};
  }

  bool IsFinite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(tx) &&
           std::isfinite(ty);
  }
  constexpr T Determinant() const { return static_cast<T>(double{a} * d - double{c} * b); }
  // Compares the six coefficients and ignores the ids.
  constexpr bool MapsLike(const BasicMatrix& m) const {
    return a == m.a && b == m.b && c == m.c && d == m.d && tx == m.tx && ty == m.ty;
  }

  constexpr BasicPoint<T> Map(BasicPoint<T> p) const { return {Row(a, p.x, c, p.y, tx), Row(b, p.x, d, p.y, ty)}; }
  constexpr BasicPoint<T> MapDistance(BasicPoint<T> v) const {
    return {Row(a, v.x, c, v.y, 0), Row(b, v.x, d, v.y, 0)};
  }
  // The bounding box of the four mapped corners.
  constexpr BasicBox<T> MapBox(const BasicBox<T>& box) const {
    auto result = BasicBox<T>::Around(Map({box.x0, box.y0}));
    result.Include(Map({box.x1, box.y0}));
    result.Include(Map({box.x1, box.y1}));
    result.Include(Map({box.x0, box.y1}));
    return result;
  }

  // The matrix that maps by this one first and by `next` afterwards.
  constexpr BasicMatrix Then(const BasicMatrix& next) const {
    const BasicPoint<T> xAxis = next.MapDistance({a, b});
    const BasicPoint<T> yAxis = next.MapDistance({c, d});
    const BasicPoint<T> origin = next.Map({tx, ty});
    return {xAxis.x, xAxis.y, yAxis.x, yAxis.y, origin.x, origin.y};
  }

  // Nothing for a singular matrix, and for one whose inverse is not finite.
  std::optional<BasicMatrix> Inverse() const {
    const double det = Determinant();
    if (det == 0 || !std::isfinite(det)) return std::nullopt;
    const double x = double{c} * ty - double{d} * tx;
    const double y = double{b} * tx - double{a} * ty;
    const BasicMatrix inverse{T(d / det), T(-b / det), T(-c / det), T(a / det), T(x / det), T(y / det)};
    if (!inverse.IsFinite()) return std::nullopt;
    return inverse;
  }

 private:
  static constexpr double Product(T p, T q) { return p != 0 && q != 0 ? p * q : 0; }
  static constexpr T Row(T p, T x, T q, T y, T offset) {
    return static_cast<T>(Product(p, x) + Product(q, y) + offset);
  }
};

using PDIPoint = BasicPoint<float>;
using PDIPointD = BasicPoint<double>;
using PDIBox = BasicBox<float>;
using PDIBoxD = BasicBox<double>;
using PDIMatrix = BasicMatrix<float>;
using PDIMatrixD = BasicMatrix<double>;

// Whether the matrix flattens or shears so far that a brush painted through it would show nothing sensible.
inline bool PDIMatrixIsDegenerate(const PDIMatrix& matrix) {
  constexpr double kTiny = 0.00001;
  constexpr double kLeastThickness = 0.01;
  constexpr double kSteepestShearDegrees = 89.9;
  if (!matrix.IsFinite()) return true;
  const PDIMatrixD m = matrix.As<double>();
  if (std::abs(m.b) < kTiny && std::abs(m.c) < kTiny) {
    if (std::abs(m.a) < kTiny || std::abs(m.d) < kTiny) return true;
    if ((m.a > 0) == (m.d > 0)) return false;
  }
  if (std::abs(m.Determinant()) < kTiny) return true;
  const PDIPointD xAxis = PDIPointD{m.a, m.b} * (1 / Length(PDIPointD{m.a, m.b}));
  if (std::abs(xAxis.x) < kTiny || std::abs(xAxis.y) < kTiny) return false;
  const double shear = Dot(xAxis, {m.c, m.d});
  const double thickness = Cross(xAxis, {m.c, m.d});
  return std::abs(thickness) < kLeastThickness ||
         std::abs(std::atan(shear / thickness)) > kSteepestShearDegrees * kRadiansPerDegree;
}

}  // namespace inkcount
