// What the image layer keeps from one image to the next: the threshold arrays that screen images on one-bit pages.
// The graphics context embeds this record.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "xpsrip/base/color_format.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

inline constexpr int kIMGMaxComponents = 8;

// One colorant's thresholds, `height` rows of `width` bytes, tiled from the device origin.
struct IMGScreen {
  const uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

struct IMGConvertState {
  explicit IMGConvertState(PMPool& pool) : thresholds(pool) {}

  // By colorant; they point into `thresholds`. A pixel's bit is set when its sample is at least the threshold.
  std::array<IMGScreen, kIMGMaxComponents> screens;
  PoolVector<uint8_t> thresholds;
};

// Replaces the installed screens by copies of these, negated where `targetFormat` counts ink; an empty span only
// releases. When memory runs out no screen is installed, and the next image that needs one fails.
void PDIImageSetScreens(IMGConvertState& state, ColorFormat targetFormat, std::span<const IMGScreen> screens);

}  // namespace inkcount
