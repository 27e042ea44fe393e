// A page of 64 x 64 pixels for each row of a table, and what must be seen on it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/emf_builder.h"
#include "tests/support/emf_page.h"

namespace inkcount {

inline constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

struct Probe {
  int32_t x, y;
  uint32_t color;
};

struct Scene {
  const char* name;
  // Starts with a red brush and no pen.
  std::function<void(EmfBuilder&)> draw;
  std::vector<Probe> probes;
  std::optional<int64_t> inked = {};
  int64_t tolerance = 0;
};

inline PageRaster Play(const std::function<void(EmfBuilder&)>& draw) {
  EmfBuilder builder;
  draw(builder.Brush(kRed).Select(EmfBuilder::kNullPen));
  std::optional<PageRaster> page = RenderMetafile(builder.Build());
  EXPECT_TRUE(page) << "refused";
  return page.value_or(PageRaster());
}

inline void ExpectScenes(const std::vector<Scene>& scenes) {
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    const PageRaster page = Play(scene.draw);
    if (page.pixels().empty()) continue;
    for (const auto& [x, y, color] : scene.probes) {
      EXPECT_EQ(page.color(x, y), color) << "at " << x << ", " << y << ": " << std::hex << page.color(x, y);
    }
    if (scene.inked) {
      EXPECT_NEAR(page.CountInked(), *scene.inked, scene.tolerance);
    }
  }
}

}  // namespace inkcount
