// Seeded random drawing, the same for every target that it is played into.
#pragma once

#include <cstdint>

#include "xpsrip/dl/pixmap_convert.h"
#include "xpsrip/dl/renderer.h"

namespace inkcount {

struct SceneOptions {
  uint32_t seed = 0;
  ColorFormat format = ColorFormat::kRGB8i32;  // Of the page.
  int32_t width = 0;
  int32_t height = 0;
  int steps = 150;
  // With a space, the scene has alpha, groups and images in that space, and keeps to the codes of an XPS page.
  Ref<DLColorSpace> blendSpace;
  bool softMasks = false;
  // Device records to set now and then, each bringing its object kind and, on a screened page, its screens.
  const DLClassTransforms* transforms = nullptr;
};

// Gives the first failure, lack of memory for the scene's own objects included. It does not finish the target.
DLStatus PlayScene(const SceneOptions& options, DLRenderer& target);

}  // namespace inkcount
