// The band renderers on one band of a Letter page at 600 dpi. Memset is the floor for Erase and SolidFill.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

#include "xpsrip/dl/factories.h"

namespace inkcount {
namespace {

// Times the band renderers' drawing calls against a plain memset. Every benchmark builds a Band,
// which holds the raster, its renderer and a common starting state, does its own set-up outside
// the loop, and then repeats its drawing over the same raster. When the Band goes out of scope, it
// reports the pixels done. BAND_BENCHMARK runs a benchmark in four formats.
constexpr PixelBox kBand = PixelBox::FromSize(0, 0, 5100, 128);

// Aborts in every build, so a refused call cannot pass for a fast one.
void Check(DLStatus status) {
  if (Failed(status)) std::abort();
}

// Counts the band's pixels as the items of every iteration.
struct Band {
  Band(benchmark::State& benchmarkState, ColorFormat format) : state(benchmarkState) {
    Check(DLRasterCreate(format, kBand, pool, raster));
    renderer = DLRenderCreate(context, raster);
    Check(renderer->DLSetPaintMode(DLPaintMode::kCovering));
    Check(renderer->DLSetColor({200, 100, 50}));
    Check(renderer->DLSetObjectTag(DLObjectKind::kText, 0));
  }
  // Runs as the benchmark returns, when the iteration count is final. Each iteration counts 5100 *
  // 128 = 652800 pixels, however few were drawn.
  ~Band() { state.SetItemsProcessed(state.iterations() * kBand.width() * kBand.height()); }

  benchmark::State& state;
  // The pool comes first because the context is built from it, and so it is also destroyed last.
  PMPool pool;
  DLContext context{pool};
  DLOwnedPixmap raster;
  Ref<DLRenderer> renderer;
};

// A ring, like the letter O.
void DrawRing(uint32_t* bits, size_t rowWords, int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double across = 2.0 * x / width - 1;
      const double down = 2.0 * y / height - 1;
      const double square = across * across + down * down;
      // The leftmost pixel is the highest bit: x = 33 sets 0x40000000 in the row's second word.
      // Bits are only added, and rowWords counts 32-bit words, not bytes.
      if (square > 0.5 && square < 1) bits[y * rowWords + x / 32] |= 0x80000000 >> x % 32;
    }
  }
}

void Memset(benchmark::State& state, ColorFormat format) {
  Band band(state, format);
  for (auto _ : state) {
    std::memset(band.raster.plane[0].data, 0xFF, band.raster.plane[0].size());
    benchmark::ClobberMemory();
  }
}

void Erase(benchmark::State& state, ColorFormat format) {
  Band band(state, format);
  for (auto _ : state) {
    // A band that already holds the colour would not be touched by either.
    Check(band.renderer->DLSetColor({0, 0, 0}));
    Check(band.renderer->DLFillSpan(0, 0, 0));
    Check(band.renderer->DLSetColor({255, 255, 255}));
    Check(band.renderer->DLErase());
  }
}

void SolidFill(benchmark::State& state, ColorFormat format) {
  Band band(state, format);
  // Leaves out column 0, so this is never a fill of the whole band.
  for (auto _ : state) Check(band.renderer->DLFillRect({1, 0, kBand.x1, kBand.y1}));
}

void ClippedFill(benchmark::State& state, ColorFormat format) {
  Band band(state, format);
  const Ref<DLClip> clip = DLClipCreateMasked(band.pool, kBand);
  const DLPixmapPlane mask = clip->maskPixmap().plane[0];
  DrawRing(mask.wordRow(0), mask.rowBytes / 4, kBand.width(), kBand.height());
  Check(band.renderer->DLPushClip(clip));
  for (auto _ : state) Check(band.renderer->DLFillRect(kBand));
}

// Two lines of a hundred letters.
void Glyphs(benchmark::State& state, ColorFormat format) {
  Band band(state, format);
  const Ref<DLMask> glyph = DLMaskCreate(band.pool, 45, 56);
  DrawRing(glyph->data, glyph->rowWords(), glyph->width, glyph->height);
  for (auto _ : state) {
    // Steps of 51 and 64 keep glyphs of 45 by 56 apart; the last starts at 5049, 64 and ends at
    // 5094, 120, within the band.
    for (int i = 0; i < 200; ++i) Check(band.renderer->DLFillMask(glyph, i % 100 * 51, i / 100 * 64));
  }
}

void Shading(benchmark::State& state, ColorFormat format) {
  Band band(state, format);
  Check(band.renderer->DLSetShading({.dx = {3000, 2000, 1000}, .dy = {100, 200, 300}}));
  for (auto _ : state) Check(band.renderer->DLFillRect(kBand));
}

// A photograph of 150 dpi.
void Image(benchmark::State& state, ColorFormat format) {
  Band band(state, format);
  const Ref<DLImage> image = MakeRef<DLImage>(band.pool);
  const PixelBox samples = PixelBox::FromSize(0, 0, kBand.width() / 4, kBand.height() / 4);
  Check(DLRasterCreate(IsAdditive(format) ? format : ColorFormat::kK8, samples, band.pool, image->pixmap));
  std::generate_n(image->pixmap.plane[0].data, image->pixmap.plane[0].size(), std::mt19937());
  // The raster was made with a quarter of the band's width and height, 1275 by 32 samples. Only
  // its box becomes the band, so each sample stands for 4 by 4 device pixels.
  image->pixmap.SetBox(kBand);
  Check(band.renderer->DLSetROP(kRopCopySource));
  for (auto _ : state) Check(band.renderer->DLDrawImage(image));
}

#define BAND_BENCHMARK(name)                             \
  BENCHMARK_CAPTURE(name, rgb32, ColorFormat::kRGB8i32); \
  BENCHMARK_CAPTURE(name, gray, ColorFormat::kK8);       \
  BENCHMARK_CAPTURE(name, tags, ColorFormat::kTags);     \
  BENCHMARK_CAPTURE(name, mask, ColorFormat::kK1)

BAND_BENCHMARK(Memset);
BAND_BENCHMARK(Erase);
BAND_BENCHMARK(SolidFill);
BAND_BENCHMARK(ClippedFill);
BAND_BENCHMARK(Glyphs);
BAND_BENCHMARK(Shading);
BAND_BENCHMARK(Image);

}  // namespace
}  // namespace inkcount
