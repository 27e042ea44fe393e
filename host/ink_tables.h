// The built-in ink model, computed by tablegen/ink_tables.cpp. Ink amounts are inverted throughout: 255 is no ink.
#pragma once

#include <array>
#include <cstdint>

namespace inkcount {

// A grid over red, green and blue with a point every 16 levels, red the slowest axis. A point holds cyan, magenta,
// yellow and black.
struct ColorLutDesc {
  static constexpr int kOutputs = 4;
  static constexpr int kGridPoints = 17;
  static constexpr int kShift = 4;
  static constexpr int kGridStep = 1 << kShift;
  static constexpr int kStrideBlue = kOutputs;
  static constexpr int kStrideGreen = kStrideBlue * kGridPoints;
  static constexpr int kStrideRed = kStrideGreen * kGridPoints;
  static constexpr int kTableSize = kStrideRed * kGridPoints;
};
using InkLut = std::array<uint8_t, ColorLutDesc::kTableSize>;

extern const InkLut InkLut0;  // Images, grays in black alone.
extern const InkLut InkLut1;  // Images.
extern const InkLut InkLut2;  // Text.
extern const InkLut InkLut3;  // Graphics.
extern const InkLut InkLut4;  // Save on: images.
extern const InkLut InkLut5;  // Save on: grays in black alone.
extern const InkLut InkLut6;  // Save maximum: images.
extern const InkLut InkLut7;  // Save maximum: grays in black alone.

using ToneCurve = std::array<uint8_t, 256>;

extern const ToneCurve ToneCurveNormal;
extern const ToneCurve ToneCurveText;
extern const ToneCurve ToneCurveSave;
extern const ToneCurve ToneCurveSaveMax;

// The share of a dot that an ink amount stands for, in units of 1/65536.
using DotWeights = std::array<uint16_t, 256>;

extern const DotWeights DotWeightCyan;
extern const DotWeights DotWeightMagenta;
extern const DotWeights DotWeightYellow;
extern const DotWeights DotWeightBlack;

// DotWeightBlack of each tone curve's level.
extern const DotWeights BlackWeightNormal;
extern const DotWeights BlackWeightText;
extern const DotWeights BlackWeightSave;
extern const DotWeights BlackWeightSaveMax;

}  // namespace inkcount
