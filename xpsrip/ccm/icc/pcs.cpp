/*
 * Converts between XYZ and normalised Lab relative to a given white, and applies and inverts 3x3
 * matrices. Intermediate results are doubles and are narrowed to float at the end.
 */
#include "xpsrip/ccm/icc/pcs.h"

#include <cmath>

namespace inkcount {
namespace {

// Near black the cube root gives way to a straight line.
constexpr double kToeEnd = 0.008856;
constexpr double kToeEndCompressed = 0.206896;
constexpr double kToeSlope = 7.787;
constexpr double kToeOffset = 0.13793;

double Compress(double ratio) { return ratio > kToeEnd ? std::cbrt(ratio) : kToeSlope * ratio + kToeOffset; }
double Expand(double f) { return f > kToeEndCompressed ? f * f * f : (f - kToeOffset) / kToeSlope; }

}  // namespace

ICCTriple ICCMatrixApply(const ICCMatrix& matrix, const ICCTriple& vector) {
  const double x = vector[0], y = vector[1], z = vector[2];
  auto row = [&](int r) {
    return static_cast<float>(matrix[3 * r] * x + matrix[3 * r + 1] * y + matrix[3 * r + 2] * z);
  };
  return {row(0), row(1), row(2)};
}

ICCMatrix ICCMatrixInvert(const ICCMatrix& matrix) {
  // Indices wrap around modulo 3. Taking the next two rows and columns cyclically gives each
  // cofactor its sign, so no alternating factor is needed.
  auto at = [&](int row, int column) -> double { return matrix[row % 3 * 3 + column % 3]; };
  auto cofactor = [&](int r, int c) {
    return at(r + 1, c + 1) * at(r + 2, c + 2) - at(r + 1, c + 2) * at(r + 2, c + 1);
  };

  constexpr double kSmallest = 0.00001;
  double determinant = at(0, 0) * cofactor(0, 0) + at(0, 1) * cofactor(0, 1) + at(0, 2) * cofactor(0, 2);
  // Keeps the division below finite. The replacement is positive, whatever sign the tiny
  // determinant had.
  if (std::abs(determinant) < kSmallest) determinant = kSmallest;

  ICCMatrix inverse;
  // Row and column are swapped here, since the inverse is the transposed cofactor matrix over the
  // determinant.
  for (int i = 0; i < 9; ++i) inverse[i] = static_cast<float>(cofactor(i % 3, i / 3) / determinant);
  return inverse;
}

ICCTriple ICCLabFromXYZ(const ICCTriple& xyz, const ICCTriple& white) {
  // The white itself has ratios of 1 and so gives L = 116 - 16 = 100, stored as 1, and a = b = 0,
  // stored as 128 / 255.
  const double fx = Compress(double{xyz[0]} / white[0]);
  const double fy = Compress(double{xyz[1]} / white[1]);
  const double fz = Compress(double{xyz[2]} / white[2]);
  auto normalised = [](double value, double range) { return ClampUnit(static_cast<float>(value / range)); };
  return {normalised(116 * fy - 16, 100), normalised(500 * (fx - fy) + 128, 255),
          normalised(200 * (fy - fz) + 128, 255)};
}

ICCTriple ICCXYZFromLab(const ICCTriple& lab, const ICCTriple& white) {
  // Undoes the normalisation and the Lab formula in one step; lab[0] = 1 gives (100 + 16) / 116 =
  // 1, the white's Y.
  const double fy = (100.0 * lab[0] + 16) / 116;
  const double fx = fy + (255.0 * lab[1] - 128) / 500;
  const double fz = fy - (255.0 * lab[2] - 128) / 200;
  return {static_cast<float>(Expand(fx) * white[0]), static_cast<float>(Expand(fy) * white[1]),
          static_cast<float>(Expand(fz) * white[2])};
}

}  // namespace inkcount
