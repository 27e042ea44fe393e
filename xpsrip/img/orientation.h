// The eight ways in which an image can lie square to the device's axes.
#pragma once

#include <optional>

#include "xpsrip/base/matrix.h"

namespace inkcount {

// A mirrored image is drawn as its quarter turns applied to the image with its rows in reverse order.
struct IMGUprightOrientation {
  int quarterTurns = 0;
  bool mirrored = false;

  // Whether device x follows source y.
  constexpr bool exchangesAxes() const { return quarterTurns % 2 != 0; }

  friend constexpr bool operator==(IMGUprightOrientation, IMGUprightOrientation) = default;
};

// Nothing for a matrix that rotates by another angle, skews or flattens. Entries below 5e-6 count as zero.
constexpr std::optional<IMGUprightOrientation> IMGOrientation(const PDIMatrixD& matrix) {
  constexpr double kZero = 5e-6;
  const auto sign = [](double entry) { return entry >= kZero ? 1 : entry <= -kZero ? -1 : 0; };
  const int a = sign(matrix.a), b = sign(matrix.b), c = sign(matrix.c), d = sign(matrix.d);
  if (a != 0 && d != 0 && b == 0 && c == 0) return IMGUprightOrientation{a > 0 ? 0 : 2, a != d};
  if (b != 0 && c != 0 && a == 0 && d == 0) return IMGUprightOrientation{b < 0 ? 1 : 3, b == c};
  return std::nullopt;
}

}  // namespace inkcount
