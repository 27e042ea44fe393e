// The counter on one band of a Letter page at 600 dpi, beside a plain read of the same bytes and the plain count; and
// the same bands with their tags in a plane of their own, as rendered pages deliver them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "host/ink_counter.h"
#include "tests/support/plain_count.h"

namespace inkcount {
namespace {

constexpr int kWidth = 5100, kHeight = 128;
using Band = std::vector<uint32_t>;

Band Blank() { return Band(kWidth * kHeight, 0xFFFFFFFF); }

// A line of 12-point text: stems of 4 to 12 pixels that wander from row to row.
Band Text() {
  Band band = Blank();
  std::mt19937 random(1);
  for (int y = 20; y < 100; ++y) {
    for (int x = 600; x < 4500; x += 20 + random() % 30)
      std::fill_n(&band[y * kWidth + x], 4 + random() % 9, 0x01000000);
  }
  return band;
}

// A noisy ramp in which hardly two neighbours are equal.
Band Photo() {
  Band band;
  std::mt19937 random(1);
  const auto noisy = [&](int level) { return static_cast<uint32_t>(level + random() % 16); };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) band.push_back(noisy(x / 22) << 16 | noisy(y + x % 100) << 8 | noisy(x / 3 % 230));
  }
  return band;
}

// A tiled picture: a few hundred colours, in runs of one to four pixels, that come back on every tile.
Band Tiles() {
  std::mt19937 random(1);
  std::vector<uint32_t> palette(300);
  for (uint32_t& color : palette) color = random() % 0x01000000;
  Band tile;
  while (tile.size() < 40 * 40) tile.insert(tile.end(), 1 + random() % 4, palette[random() % palette.size()]);
  Band band;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) band.push_back(tile[y % 40 * 40 + x % 40]);
  }
  return band;
}

uint64_t PlainRead(CountMode, InkCounters&, const BitmapDesc& bitmap) {
  const auto* words = reinterpret_cast<const uint32_t*>(bitmap.pixels);
  return std::accumulate(words, words + bitmap.width * bitmap.height, 0u);
}

// Moves the band's tags into two bits a pixel, leaving zero in the pixels' fourth bytes.
std::vector<uint32_t> SplitTags(Band& band, BitmapDesc& bitmap) {
  bitmap.tagRowWords = (kWidth + 15) / 16;
  std::vector<uint32_t> tags(bitmap.tagRowWords * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint32_t& pixel = band[y * kWidth + x];
      const uint32_t tag = (std::min(pixel >> 24, 3u) + 1) & 3;
      tags[y * bitmap.tagRowWords + x / 16] |= tag << (30 - 2 * (x % 16));
      pixel &= 0xFFFFFF;
    }
  }
  bitmap.tagPlane = tags.data();
  return tags;
}

template <Band (*MakeBand)(), uint64_t (*Count)(CountMode, InkCounters&, const BitmapDesc&), bool kTagPlane = false>
void CountBand(benchmark::State& state) {
  Band band = MakeBand();
  BitmapDesc bitmap{kWidth, kHeight, kWidth * sizeof(uint32_t), reinterpret_cast<const uint8_t*>(band.data())};
  const std::vector<uint32_t> tags = kTagPlane ? SplitTags(band, bitmap) : std::vector<uint32_t>();
  for (auto _ : state) {
    InkCounters counters;
    benchmark::DoNotOptimize(Count(CountMode::kColorTagged, counters, bitmap));
    benchmark::DoNotOptimize(counters);
  }
  state.SetBytesProcessed(state.iterations() * band.size() * sizeof(uint32_t));
}

BENCHMARK(CountBand<Blank, PlainRead>);
BENCHMARK(CountBand<Blank, PlainCount>);
BENCHMARK(CountBand<Blank, CountInkDots>);
BENCHMARK(CountBand<Text, PlainRead>);
BENCHMARK(CountBand<Text, PlainCount>);
BENCHMARK(CountBand<Text, CountInkDots>);
BENCHMARK(CountBand<Photo, PlainRead>);
BENCHMARK(CountBand<Photo, PlainCount>);
BENCHMARK(CountBand<Photo, CountInkDots>);
BENCHMARK(CountBand<Tiles, PlainRead>);
BENCHMARK(CountBand<Tiles, PlainCount>);
BENCHMARK(CountBand<Tiles, CountInkDots>);
BENCHMARK(CountBand<Text, CountInkDots, true>);
BENCHMARK(CountBand<Photo, CountInkDots, true>);
BENCHMARK(CountBand<Tiles, CountInkDots, true>);

}  // namespace
}  // namespace inkcount
