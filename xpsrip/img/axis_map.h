// Where an upright image is cut for the direct path. The target enlarges each cell by itself, so a cut must lie on the
// edge of a source pixel, or the pixels on either side of it would be stretched. Cuts along y also keep close to the
// band boundaries. A source pixel that the image's rectangle or a band cuts through gets a cell of its own.
#pragma once

#include <cstdint>

#include "xpsrip/img/image.h"

namespace inkcount {

// The source coordinate `source`, an edge between pixels, lies at the left or top edge of device pixel `device`.
struct IMGAxisCut {
  int32_t device;
  int32_t source;
};

// By rising device coordinate; the source coordinates fall where the axis is flipped.
using IMGAxisMap = PoolVector<IMGAxisCut>;

// Along the device's axes. For an image with a quarter turn, `x` carries source rows and `y` source columns.
struct IMGAxisMaps {
  explicit IMGAxisMaps(PMPool& pool) : x(pool), y(pool) {}

  IMGAxisMap x;
  IMGAxisMap y;
};

// The image must be upright. False when memory runs out.
[[nodiscard]] bool IMGBuildAxisMaps(const PDIImage& image, IMGAxisMaps& maps);

// Whether every stretch between two cuts has at least `scale` device pixels for each source pixel.
bool IMGAxisMapsFit(const IMGAxisMaps& maps, int32_t scale);

}  // namespace inkcount
