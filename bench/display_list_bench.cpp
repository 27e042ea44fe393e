// The banded page, on a Letter sheet at 600 dpi with a blend space.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include "xpsrip/dl/factories.h"

namespace inkcount {
namespace {

// Times what it costs to record a page and to read it back. Both benchmarks start from WhitePage,
// a page erased to white: StateChange repeats clip, group and colour changes that draw nothing,
// while TextPage records text and then copies out the marked part of each band. A failed status
// aborts the run.
constexpr PixelBox kLetter = PixelBox::FromSize(0, 0, 5100, 6600);

void Check(DLStatus status) {
  if (Failed(status)) std::abort();
}

// White stays the current colour on return, so callers must set their own before they draw.
Ref<DLRenderer> WhitePage(DLContext& context, int32_t bandHeight = kDLDefaultBandHeight) {
  const auto rgb =
      DLColorSpaceCreate(context, DLSpaceType::kBlend, ColorFormat::kRGB8i24, RMColorSpaceId::kSRGB, nullptr);
  Ref<DLRenderer> page =
      DLPageCreate(context, {ColorFormat::kRGB8i32, kLetter.width(), kLetter.height(), bandHeight, rgb, rgb, rgb});
  Check(page->DLSetPaintMode(DLPaintMode::kCovering));
  Check(page->DLSetColor({255, 255, 255}));
  Check(page->DLErase());
  return page;
}

// The time must not grow as the bands get lower and more numerous.
void StateChange(benchmark::State& state) {
  PMPool pool;
  DLContext context(pool);
  const Ref<DLRenderer> page = WhitePage(context, static_cast<int32_t>(state.range(0)));
  const Ref<DLClip> clip = DLClipCreate(pool, kLetter);
  uint8_t level = 0;
  for (auto _ : state) {
    Check(page->DLPushClip(clip));
    page->DLBeginGroup({});
    // The level wraps from 255 to 0, so the colour differs from the last round's every time.
    Check(page->DLSetColor({++level}));
    page->DLEndGroup();
    Check(page->DLPopClip());
  }
}
// Bands of 128 rows make 52 to the page, bands of one row 6600.
BENCHMARK(StateChange)->Arg(128)->Arg(1);

// Records lines of a hundred glyphs, each line a group, and pulls the tags and pixels of all that was marked.
void TextPage(benchmark::State& state) {
  PMPool pool;
  DLContext context(pool);
  const Ref<DLMask> glyph = DLMaskCreate(pool, 32, 56);
  std::fill_n(glyph->data, glyph->height, 0xFC0000FC);
  DLOwnedPixmap rasters[2];
  const PixelBox firstBand = PixelBox::FromSize(0, 0, kLetter.width(), kDLDefaultBandHeight);
  Check(DLRasterCreate(ColorFormat::kTags, firstBand, pool, rasters[0]));
  Check(DLRasterCreate(ColorFormat::kRGB8i32, firstBand, pool, rasters[1]));

  for (auto _ : state) {
    const Ref<DLRenderer> page = WhitePage(context);
    Check(page->DLSetObjectTag(DLObjectKind::kText, 0));
    for (int line = 0; line < state.range(0); ++line) {
      page->DLBeginGroup({});
      Check(page->DLSetColor({}));
      for (int column = 0; column < 100; ++column) Check(page->DLFillMask(glyph, 600 + 39 * column, 600 + 100 * line));
      page->DLEndGroup();
    }
    for (int32_t y = 0; y < kLetter.height(); y += kDLDefaultBandHeight) {
      DLMarksQuery marks{PixelBox::FromSize(0, y, kLetter.width(), kDLDefaultBandHeight)};
      Check(page->DLQuery(marks));
      if (marks.value.empty()) continue;
      // Moves the left edge down to a multiple of 32, such as 600 to 576, which only widens the
      // box.
      marks.value.x0 &= ~31;
      for (DLOwnedPixmap& raster : rasters) {
        // The rasters were made for one full band and are only moved, so the box must never be
        // larger than that.
        raster.SetBox(marks.value);
        Check(page->DLCopyOut(raster));
      }
    }
  }
}
BENCHMARK(TextPage)->Arg(0)->Arg(54)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace inkcount
