// The two profile connection spaces. XYZ is absolute, with the white's Y at 1; Lab is normalised to 0..1 as L / 100,
// (a + 128) / 255, (b + 128) / 255.
#pragma once

#include <array>
#include <cstdint>

#include "xpsrip/base/bytes.h"

namespace inkcount {

using ICCTriple = std::array<float, 3>;
using ICCMatrix = std::array<float, 9>;  // row by row

inline constexpr ICCTriple kICCIlluminant = {0.964203f, 1.0f, 0.824905f};  // D50, as a header stores it
inline constexpr ICCMatrix kICCIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
inline constexpr float kICCNeutralAxis = 128.0f / 255;  // a = 0 or b = 0

// Limits to 0..1; NaN, which a hostile curve can produce, becomes 0.
constexpr float ClampUnit(float value) { return value > 0 ? (value < 1 ? value : 1) : 0; }

// Rounds a component to the nearest step of an unsigned sample.
template <typename Sample>
Sample QuantizeUnit(float value) {
  constexpr double kMax = static_cast<Sample>(-1);
  return static_cast<Sample>(ClampUnit(value) * kMax + 0.5);
}

// An s15.16 number.
inline float ICCLoadFixed(const uint8_t* at) { return static_cast<float>(LoadBigEndian<int32_t>(at) / 65536.0); }

constexpr ICCMatrix ICCDiagonal(const ICCTriple& d) { return {d[0], 0, 0, 0, d[1], 0, 0, 0, d[2]}; }

ICCTriple ICCMatrixApply(const ICCMatrix& matrix, const ICCTriple& vector);
// A singular matrix is treated as nearly singular, so there always is a result.
ICCMatrix ICCMatrixInvert(const ICCMatrix& matrix);

ICCTriple ICCLabFromXYZ(const ICCTriple& xyz, const ICCTriple& white);
ICCTriple ICCXYZFromLab(const ICCTriple& lab, const ICCTriple& white);

}  // namespace inkcount
