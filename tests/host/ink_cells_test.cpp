// Counting a band by its cells, some of which one fill covers and one pixel stands for.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "host/ink_counter.h"

namespace inkcount {
namespace {

struct Counts {
  uint64_t cyan, magenta, yellow, black, inked;
  bool operator==(const Counts&) const = default;
};

Counts Of(const InkCounters& counters, uint64_t inked) {
  return {counters.cyan, counters.magenta, counters.yellow, counters.black, inked};
}

// A bitmap with its tags in a plane, noise but for one rectangle of a single pixel and tag.
struct TaggedBitmap {
  TaggedBitmap(std::mt19937& random, int32_t width, int32_t height, const PixelBox& uniform, uint32_t pixel,
               uint32_t tag)
      : columns(width),
        rowWords((width + 15) / 16),
        pixels(static_cast<size_t>(width) * height),
        tags(rowWords * height) {
    for (uint32_t& each : pixels) each = random() % 3 ? random() & 0xFFFFFF : 0xFFFFFF;
    for (uint32_t& word : tags) word = random();
    for (int32_t y = uniform.y0; y <= uniform.y1; ++y) {
      for (int32_t x = uniform.x0; x <= uniform.x1; ++x) Set(x, y, pixel, tag);
    }
    bitmap = {width, height, width * sizeof(uint32_t), reinterpret_cast<const uint8_t*>(pixels.data())};
    bitmap.tagPlane = tags.data();
    bitmap.tagRowWords = rowWords;
  }

  void Set(int32_t x, int32_t y, uint32_t pixel, uint32_t tag) {
    pixels[y * columns + x] = pixel;
    uint32_t& word = tags[y * rowWords + x / 16];
    const int shift = 30 - 2 * (x % 16);
    word = (word & ~(3u << shift)) | tag << shift;
  }

  int32_t columns;
  size_t rowWords;
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> tags;
  BitmapDesc bitmap;
};

// Every cell of the band is reached, and one fill paints the rectangle; a later mark may take cells from it. The band
// is counted by its cells with junk in every spared pixel, and must count as the true bitmap whole.
TEST(InkCells, SparedCellsCountAsThePixelThatStandsForThem) {
  struct Case {
    uint32_t pixel;
    uint32_t tag;  // As the plane holds it: the pixel's tag plus one, or 0 for none.
    PixelBox band;
    PixelBox fill;   // In the band's coordinates.
    PixelBox later;  // Likewise; empty for none.
  };
  constexpr PixelBox kNone = {0, 0, -1, -1};
  const Case cases[] = {
      {0xFFFFFF, 3, {0, 0, 95, 23}, {32, 8, 95, 23}, kNone},                 // The paper white of a page-wide fill.
      {0x000000, 2, {64, 40, 263, 79}, {64, 0, 191, 39}, {70, 12, 80, 13}},  // Black text, with a mark over it.
      {0x123456, 1, {0, 16, 127, 32}, {0, 3, 127, 16}, kNone},          // An image's colour, down to the band's edge.
      {0xFF0000, 3, {32, 8, 101, 16}, {0, 0, 69, 8}, kNone},            // Red graphics, up to a ragged right edge.
      {0x80FF80, 0, {0, 0, 63, 31}, {0, 0, 63, 31}, {16, 16, 31, 31}},  // Untagged.
      {0xFEFEFE, 2, {4096, 0, 8195, 11}, {10, 0, 4095, 11}, kNone},     // Nearly white, over many weights.
  };
  std::mt19937 random(7);
  for (int number = 1; number <= 21; ++number) {
    const auto mode = static_cast<CountMode>(number);
    for (const Case& test : cases) {
      const PixelBox& band = test.band;
      const TaggedBitmap whole(random, band.width(), band.height(), test.fill, test.pixel, test.tag);
      const auto onPage = [&](const PixelBox& box) {
        return PixelBox{box.x0 + band.x0, box.y0 + band.y0, box.x1 + band.x0, box.y1 + band.y0};
      };
      DLReach reach(band);
      reach.Add(band);
      reach.AddFill(onPage(test.fill));
      reach.Add(onPage(test.later));
      const DLReach spared = reach.Spared(band);
      ASSERT_TRUE(spared.spares());

      TaggedBitmap junk = whole;
      junk.bitmap.pixels = reinterpret_cast<const uint8_t*>(junk.pixels.data());
      junk.bitmap.tagPlane = junk.tags.data();
      spared.ForEachUniform(band, [&](const PixelBox& cells, int32_t sampleX, int32_t sampleY) {
        for (int32_t y = cells.y0; y <= cells.y1; ++y) {
          for (int32_t x = cells.x0; x <= cells.x1; ++x) {
            if (x != sampleX || y != sampleY) junk.Set(x - band.x0, y - band.y0, random(), random() % 4);
          }
        }
      });

      const int fractionBits = 10 + 2 * static_cast<int>(random() % 4);
      InkCounters counted{fractionBits};
      const uint64_t inked = CountInkDots(mode, counted, whole.bitmap);
      InkCounters byCells{fractionBits};
      const uint64_t inkedByCells = CountInkDotsInCells(mode, byCells, band.x0, band.y0, junk.bitmap, spared);
      ASSERT_EQ(Of(byCells, inkedByCells), Of(counted, inked))
          << "mode " << number << ", pixel " << std::hex << test.pixel << ", tag " << test.tag;
    }
  }
}

}  // namespace
}  // namespace inkcount
