// Counting a bitmap in pieces, some of which stand for others like them.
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
      : rowWords((width + 15) / 16), pixels(static_cast<size_t>(width) * height), tags(rowWords * height) {
    for (uint32_t& each : pixels) each = random() % 3 ? random() & 0xFFFFFF : 0xFFFFFF;
    for (uint32_t& word : tags) word = random();
    for (int32_t y = uniform.y0; y <= uniform.y1; ++y) {
      for (int32_t x = uniform.x0; x <= uniform.x1; ++x) {
        pixels[y * width + x] = pixel;
        uint32_t& word = tags[y * rowWords + x / 16];
        const int shift = 30 - 2 * (x % 16);
        word = (word & ~(3u << shift)) | tag << shift;
      }
    }
    bitmap = {width, height, width * sizeof(uint32_t), reinterpret_cast<const uint8_t*>(pixels.data())};
    bitmap.tagPlane = tags.data();
    bitmap.tagRowWords = rowWords;
  }

  size_t rowWords;
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> tags;
  BitmapDesc bitmap;
};

// The rectangle is given as its top left pixel times its area, and the rest of the bitmap as the four pieces around it.
TEST(InkTally, PiecesAndRepeatedPixelsCountAsTheWholeBitmap) {
  struct Case {
    uint32_t pixel;
    uint32_t tag;  // As the plane holds it: the pixel's tag plus one, or 0 for none.
    int32_t width, height;
    PixelBox uniform;  // Its left and right edges are multiples of 16.
  };
  const Case cases[] = {
      {0xFFFFFF, 3, 96, 24, {32, 8, 63, 15}},     // The paper white of a page-wide fill.
      {0x000000, 2, 200, 40, {64, 0, 191, 39}},   // Black text.
      {0x123456, 1, 128, 17, {0, 3, 127, 16}},    // An image's colour.
      {0xFF0000, 3, 70, 9, {16, 0, 47, 8}},       // Red graphics, up to a bitmap's ragged right edge.
      {0x80FF80, 0, 64, 32, {16, 16, 31, 31}},    // Untagged.
      {0xFEFEFE, 2, 4100, 12, {0, 0, 4095, 11}},  // Nearly white, over many weights.
  };
  std::mt19937 random(7);
  for (int number = 1; number <= 21; ++number) {
    const auto mode = static_cast<CountMode>(number);
    for (const Case& test : cases) {
      const TaggedBitmap tagged(random, test.width, test.height, test.uniform, test.pixel, test.tag);
      const BitmapDesc& whole = tagged.bitmap;
      const int fractionBits = 10 + 2 * static_cast<int>(random() % 4);

      InkCounters counted{fractionBits};
      const uint64_t inked = CountInkDots(mode, counted, whole);

      InkCounters tallied{fractionBits};
      InkTally tally(mode, tallied);
      const PixelBox& u = test.uniform;
      const auto add = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint64_t times = 1) {
        if (x0 <= x1 && y0 <= y1) tally.Add(whole.Window(x0, y0, x1 - x0 + 1, y1 - y0 + 1), times);
      };
      add(0, 0, test.width - 1, u.y0 - 1);
      add(0, u.y1 + 1, test.width - 1, test.height - 1);
      add(0, u.y0, u.x0 - 1, u.y1);
      add(u.x1 + 1, u.y0, test.width - 1, u.y1);
      add(u.x0, u.y0, u.x0, u.y0, static_cast<uint64_t>(u.width()) * u.height());
      ASSERT_EQ(Of(tallied, tally.Finish()), Of(counted, inked))
          << "mode " << number << ", pixel " << std::hex << test.pixel << ", tag " << test.tag;
    }
  }
}

}  // namespace
}  // namespace inkcount
