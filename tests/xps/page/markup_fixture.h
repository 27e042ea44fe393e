// Shorthand for tests that render a little markup on a page of 100 by 100 pixels.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/render_xps.h"
#include "xpsrip/base/box.h"

namespace inkcount {

inline constexpr uint32_t kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = PageRaster::kWhite;

// The raster of a page that must render.
inline PageRaster RasterOf(RenderedPage page) {
  EXPECT_TRUE(page.ok()) << page.log;
  return std::move(page.raster);
}
inline PageRaster Draw(const std::string& body) { return RasterOf(RenderMarkup(body)); }

// The log of a page that must fail.
inline std::string FailureOf(const RenderedPage& page) {
  EXPECT_FALSE(page.ok());
  return page.log;
}

inline PixelBox InkBox(const PageRaster& raster) {
  PixelBox box;
  for (int32_t y = 0; y < raster.height(); ++y) {
    for (int32_t x = 0; x < raster.width(); ++x) {
      if (raster.color(x, y) != kWhite) box = box.Union({x, y, x, y});
    }
  }
  return box;
}

inline void PrintTo(const PixelBox& box, std::ostream* out) {
  *out << "(" << box.x0 << ", " << box.y0 << ") to (" << box.x1 << ", " << box.y1 << ")";
}

// Within the rounding of 8-bit compositing.
MATCHER_P(IsAbout, rgb, "") {
  for (const int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>(arg >> shift & 0xFF) - static_cast<int>(rgb >> shift & 0xFF)) > 3) return false;
  }
  return true;
}

inline std::string Square(int x, int y, int size) {
  const std::string side = std::to_string(size);
  return "M " + std::to_string(x) + "," + std::to_string(y) + " h " + side + " v " + side + " h -" + side + " Z";
}

inline std::string FilledSquare(int x, int y, int size, const std::string& fill = "#000000") {
  return "<Path Data='" + Square(x, y, size) + "' Fill='" + fill + "'/>";
}

// The same alpha everywhere, but as a soft mask rather than a constant.
inline std::string HalfMask(const std::string& owner) {
  return "<" + owner + ".OpacityMask><LinearGradientBrush MappingMode='Absolute' StartPoint='0,0' EndPoint='100,0'>" +
         "<LinearGradientBrush.GradientStops><GradientStop Color='#80000000' Offset='0'/>" +
         "<GradientStop Color='#80000000' Offset='1'/></LinearGradientBrush.GradientStops></LinearGradientBrush></" +
         owner + ".OpacityMask>";
}

// For the start tag of a FixedPage that is rendered without transparency.
inline constexpr char kOpaquePage[] = "xmlns:kit='http://example.com/imaging/rvx/8.0ignorable' kit:Opaque='true'";

}  // namespace inkcount
