// The little colour science and linear algebra that the profile generators need.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "tablegen/color/profile_writer.h"

namespace inkcount {

// CIE lightness is a cube root that gives way, near black, to a line of this slope and offset.
inline constexpr double kLabKnee = 6.0 / 29;
inline constexpr double kLabToeSlope = 1 / (3 * kLabKnee * kLabKnee);
inline constexpr double kLabToeOffset = 4.0 / 29;

inline Vector3 LabFromRelativeXYZ(const Vector3& ratios) {
  auto f = [](double t) { return t > std::pow(kLabKnee, 3) ? std::cbrt(t) : kLabToeSlope * t + kLabToeOffset; };
  return {116 * f(ratios[1]) - 16, 500 * (f(ratios[0]) - f(ratios[1])), 200 * (f(ratios[1]) - f(ratios[2]))};
}

inline Vector3 RelativeXYZFromLab(const Vector3& lab) {
  auto inverse = [](double f) { return f > kLabKnee ? f * f * f : (f - kLabToeOffset) / kLabToeSlope; };
  const double fy = (lab[0] + 16) / 116;
  return {inverse(fy + lab[1] / 500), inverse(fy), inverse(fy - lab[2] / 200)};
}

inline double DeltaE(const Vector3& a, const Vector3& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

// Solves `matrix` x = `vector` by elimination. There is no pivoting, so the diagonal must be strong, as it is in normal
// equations. Both are anything that can be indexed.
template <typename Matrix, typename Vector>
Vector Solve(Matrix matrix, Vector vector) {
  const size_t n = vector.size();
  for (size_t pivot = 0; pivot < n; ++pivot) {
    for (size_t row = pivot + 1; row < n; ++row) {
      const double factor = matrix[row][pivot] / matrix[pivot][pivot];
      for (size_t column = pivot; column < n; ++column) matrix[row][column] -= factor * matrix[pivot][column];
      vector[row] -= factor * vector[pivot];
    }
  }
  for (size_t row = n; row-- > 0;) {
    for (size_t column = row + 1; column < n; ++column) vector[row] -= matrix[row][column] * vector[column];
    vector[row] /= matrix[row][row];
  }
  return vector;
}

}  // namespace inkcount
