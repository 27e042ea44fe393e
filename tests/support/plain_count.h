// The count as one would first write it, pixel by pixel: the measure for the real counter's results and speed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "host/ink_counter.h"
#include "host/ink_tables.h"

namespace inkcount {

inline std::array<int, 4> PlainInterpolate(const InkLut& lut, int red, int green, int blue) {
  const int fr = red & 15, fg = green & 15, fb = blue & 15;
  std::array<int, 4> inks;
  for (int ink = 0; ink < 4; ++ink) {
    const auto c = [&](int r, int g, int b) -> int {
      return lut[(((red >> 4) + r) * 289 + ((green >> 4) + g) * 17 + (blue >> 4) + b) * 4 + ink];
    };
    int dr, dg, db;
    if (fr >= fg && fg >= fb) {
      dr = c(1, 0, 0) - c(0, 0, 0), dg = c(1, 1, 0) - c(1, 0, 0), db = c(1, 1, 1) - c(1, 1, 0);
    } else if (fr >= fb && fb > fg) {
      dr = c(1, 0, 0) - c(0, 0, 0), db = c(1, 0, 1) - c(1, 0, 0), dg = c(1, 1, 1) - c(1, 0, 1);
    } else if (fb > fr && fr >= fg) {
      db = c(0, 0, 1) - c(0, 0, 0), dr = c(1, 0, 1) - c(0, 0, 1), dg = c(1, 1, 1) - c(1, 0, 1);
    } else if (fg > fr && fr >= fb) {
      dg = c(0, 1, 0) - c(0, 0, 0), dr = c(1, 1, 0) - c(0, 1, 0), db = c(1, 1, 1) - c(1, 1, 0);
    } else if (fg >= fb && fb > fr) {
      dg = c(0, 1, 0) - c(0, 0, 0), db = c(0, 1, 1) - c(0, 1, 0), dr = c(1, 1, 1) - c(0, 1, 1);
    } else {
      db = c(0, 0, 1) - c(0, 0, 0), dg = c(0, 1, 1) - c(0, 0, 1), dr = c(1, 1, 1) - c(0, 1, 1);
    }
    inks[ink] = std::clamp(c(0, 0, 0) + ((fr * dr + fg * dg + fb * db + 15) >> 4), 0, 255);
  }
  return inks;
}

inline uint64_t PlainCount(CountMode countMode, InkCounters& counters, const BitmapDesc& bitmap) {
  const int mode = static_cast<int>(countMode);
  std::array luts = {&InkLut1, &InkLut2, &InkLut3};
  std::array curves = {&ToneCurveNormal, &ToneCurveText, &ToneCurveNormal};
  if (mode <= 12 && mode % 3 == 2) curves.fill(&ToneCurveSave);
  if (mode <= 12 && mode % 3 == 0) curves.fill(&ToneCurveSaveMax);
  if (mode == 14 || mode == 20) luts = {&InkLut4, &InkLut5, &InkLut5};
  if (mode == 15 || mode == 21) luts = {&InkLut6, &InkLut7, &InkLut7};
  if (mode >= 16 && mode <= 18) luts[0] = std::array{&InkLut0, &InkLut5, &InkLut7}[mode - 16];

  uint64_t inked = 0;
  std::array<uint64_t, 4> sums = {};
  const std::array counts = {&counters.cyan, &counters.magenta, &counters.yellow, &counters.black};
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const uint8_t* pixel = bitmap.pixels + y * bitmap.rowBytes + x * 4;
      const int blue = pixel[0], green = pixel[1], red = pixel[2], tag = pixel[3];
      if (tag > 2 || (red & green & blue) == 255) continue;
      ++inked;
      const std::array<int, 4> ink = mode <= 12 ? std::array{255, 255, 255, (5 * red + 9 * green + 2 * blue) >> 4}
                                                : PlainInterpolate(*luts[tag], red, green, blue);
      sums[0] += DotWeightCyan[ink[0]];
      sums[1] += DotWeightMagenta[ink[1]];
      sums[2] += DotWeightYellow[ink[2]];
      sums[3] += DotWeightBlack[(*curves[tag])[ink[3]]];
    }
    for (int ink = 0; ink < 4; ++ink) {
      *counts[ink] += sums[ink] >> counters.fractionBits;
      sums[ink] &= (1u << counters.fractionBits) - 1;
    }
  }
  return inked;
}

}  // namespace inkcount
