// A whole page as the counter is given it, top row first.
#pragma once

#include <cstdint>
#include <vector>

#include "host/raster.h"

namespace inkcount {

class PageRaster final : public RasterSink {
 public:
  static constexpr uint32_t kWhite = 0xFFFFFF;

  void BeginPage(int32_t width, int32_t height) override;
  void Take(int32_t left, int32_t top, const BitmapDesc& rows) override;

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }

  // 0xRRGGBB.
  uint32_t color(int32_t x, int32_t y) const { return pixel(x, y) & kWhite; }
  PixelTag tag(int32_t x, int32_t y) const { return static_cast<PixelTag>(pixel(x, y) >> 24); }

  // 0xTTRRGGBB, row after row.
  const std::vector<uint32_t>& pixels() const { return pixels_; }
  BitmapDesc bitmap() const;

  // How many pixels have this colour, are not white, or are not white and have this tag.
  int64_t CountColor(uint32_t rgb) const;
  int64_t CountInked() const { return static_cast<int64_t>(pixels_.size()) - CountColor(kWhite); }
  int64_t CountInked(PixelTag tag) const;

 private:
  uint32_t pixel(int32_t x, int32_t y) const { return pixels_.at(static_cast<size_t>(y) * width_ + x); }

  int32_t width_ = 0;
  int32_t height_ = 0;
  std::vector<uint32_t> pixels_;
};

}  // namespace inkcount
