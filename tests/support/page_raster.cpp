#include "tests/support/page_raster.h"

#include <algorithm>
#include <cstring>

namespace inkcount {

void PageRaster::BeginPage(int32_t width, int32_t height) {
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * height, 0xFFFFFFFF);
}

void PageRaster::Take(int32_t left, int32_t top, const BitmapDesc& rows) {
  for (int32_t row = 0; row < rows.height; ++row) {
    const size_t y = top + (rows.bottomUp ? rows.height - 1 - row : row);
    uint32_t* out = &pixels_.at(y * width_ + left);
    std::memcpy(out, rows.pixels + row * rows.rowBytes, rows.width * sizeof *out);
    if (!rows.tagPlane) continue;
    const uint32_t* tags = rows.tagPlane + row * rows.tagRowWords;
    // The counter reads no pixel that is not tagged, and a host may leave those as they were: they are paper.
    for (int32_t x = 0; x < rows.width; ++x) {
      const uint32_t tag = tags[x / 16] >> (30 - 2 * (x % 16)) & 3;
      out[x] = tag == 0 ? 0xFFFFFFFF : (out[x] & kWhite) | (tag - 1) << 24;
    }
  }
}

BitmapDesc PageRaster::bitmap() const {
  return {width_, height_, width_ * sizeof(uint32_t), reinterpret_cast<const uint8_t*>(pixels_.data())};
}

int64_t PageRaster::CountColor(uint32_t rgb) const {
  return std::count_if(pixels_.begin(), pixels_.end(), [&](uint32_t pixel) { return (pixel & kWhite) == rgb; });
}

int64_t PageRaster::CountInked(PixelTag tag) const {
  return std::count_if(pixels_.begin(), pixels_.end(), [&](uint32_t pixel) {
    return (pixel & kWhite) != kWhite && static_cast<PixelTag>(pixel >> 24) == tag;
  });
}

}  // namespace inkcount
