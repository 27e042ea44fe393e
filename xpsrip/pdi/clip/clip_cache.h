// Remembers the last few clips that had to be scan-converted. Documents made from print drivers repeat the same clip
// path on every element, often within another.
#pragma once

#include <array>
#include <optional>

#include "xpsrip/pdi/clip/clip_region.h"

namespace inkcount {

class PDIClipCache {
 public:
  // As clip.PDIClipIntersect. The cache may keep the polygon and leave another list in its place.
  PDIError Intersect(PDIClipRegion& clip, PDIVertexList& polygon, PDIFillRule fillRule, PDIPixelRule pixelRule,
                     PDIScanBuffers& buffers);

 private:
  struct Entry {
    PDIClipRegion before;
    PDIVertexList polygon;
    PDIFillRule fillRule;
    PDIPixelRule pixelRule;
    PDIClipRegion after;
  };

  // The most recently used comes first.
  std::array<std::optional<Entry>, 4> entries_;
};

}  // namespace inkcount
