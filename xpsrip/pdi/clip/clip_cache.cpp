// The cache of clip intersections.
#include "xpsrip/pdi/clip/clip_cache.h"

#include <algorithm>
#include <utility>

namespace inkcount {

PDIError PDIClipCache::Intersect(PDIClipRegion& clip, PDIVertexList& polygon, PDIFillRule fillRule,
                                 PDIPixelRule pixelRule, PDIScanBuffers& buffers) {
  // Exact rectangles bypass the cache, so they never push out a clip that had to be scanned.
  if (polygon.IsExactRect()) return clip.PDIClipIntersect(polygon, fillRule, pixelRule, buffers);

  auto entry = std::find_if(entries_.begin(), entries_.end(), [&](const std::optional<Entry>& e) {
    return e && e->fillRule == fillRule && e->pixelRule == pixelRule && e->before == clip && e->polygon == polygon;
  });
  if (entry != entries_.end()) {
    clip = (*entry)->after;
  } else {
    // The intersection narrows the clip in place, so the clip to match against later is copied
    // first. A failure returns before any entry has changed.
    const PDIClipRegion before = clip;
    RETURN_IF_FAILED(clip.PDIClipIntersect(polygon, fillRule, pixelRule, buffers));
    // Here entry is end(), so stepping back gives the last slot, the least recently used, and
    // leaves entry on it for the rotation below.
    std::optional<Entry>& oldest = *--entry;
    PDIVertexList spare = oldest ? std::move(oldest->polygon) : PDIVertexList(buffers.clippedSpans.pool());
    oldest = Entry{before, std::exchange(polygon, std::move(spare)), fillRule, pixelRule, clip};
  }
  std::rotate(entries_.begin(), entry, entry + 1);
  return PDIError::kOk;
}

}  // namespace inkcount
