// Installs the threshold arrays of the screened converters.
#include "xpsrip/img/convert_state.h"

#include <algorithm>

namespace inkcount {

void PDIImageSetScreens(IMGConvertState& state, ColorFormat targetFormat, std::span<const IMGScreen> screens) {
  state.screens = {};
  if (screens.empty()) return state.thresholds.reset();
  screens = screens.first(std::min(screens.size(), state.screens.size()));

  const auto sizeOf = [](const IMGScreen& screen) {
    return screen.data ? SizeProduct(screen.width, screen.height) : 0;
  };
  // The array gets its full size before any copy, since the screens point into it and growth could
  // move it.
  size_t total = 0;
  for (const IMGScreen& screen : screens) total = SizeSum(total, sizeOf(screen));
  // The screens were emptied above, so none is left pointing at old thresholds.
  if (!state.thresholds.ResizeUninitialized(total)) return;

  const bool negate = BitsPerComponent(targetFormat) < 8 &&
                      (!IsAdditive(targetFormat) || ComponentCount(targetFormat) >= kIMGMaxComponents);
  uint8_t* copy = state.thresholds.data();
  for (size_t colorant = 0; colorant < screens.size(); ++colorant) {
    const IMGScreen& screen = screens[colorant];
    // The slot keeps its null data, and converter selection refuses an image that needs this
    // colorant.
    if (sizeOf(screen) == 0) continue;
    state.screens[colorant] = {copy, screen.width, screen.height};
    copy = std::transform(screen.data, screen.data + sizeOf(screen), copy, [negate](uint8_t threshold) {
      // Modulo 256: 64 becomes 192, so a sample of 200 still sets its bit and one of 100 no longer
      // does; 0 stays 0.
      return static_cast<uint8_t>(negate ? -threshold : threshold);
    });
  }
}

}  // namespace inkcount
