// The group renderer on one band of a Letter page at 600 dpi, from the empty band to the flattened one.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "xpsrip/dl/factories.h"

namespace inkcount {
namespace {

constexpr PixelBox kBand = PixelBox::FromSize(0, 0, 5100, 128);

void Check(DLStatus status) {
  if (Failed(status)) std::abort();
}

void Fill(DLRenderer& target, const PixelBox& box, uint8_t alpha) {
  Check(target.DLSetColor({static_cast<uint8_t>(box.x0), 100, 50}));
  Check(target.DLSetAlpha(alpha));
  Check(target.DLFillRect(box));
}

void Blank(DLRenderer&) {}
void Opaque(DLRenderer& band) { Fill(band, kBand, 255); }
void Translucent(DLRenderer& band) { Fill(band, kBand, 128); }

void TranslucentOverOpaque(DLRenderer& band) {
  Opaque(band);
  Translucent(band);
}

void TranslucentOverTranslucent(DLRenderer& band) {
  Translucent(band);
  Translucent(band);
}

void FadingStrips(DLRenderer& band) {
  for (int x = 0; x < kBand.x1; x += 20) Fill(band, {x, kBand.y0, x + 19, kBand.y1}, static_cast<uint8_t>(x / 20));
}

void FadedCanvas(DLRenderer& band) {
  Check(band.DLSetAlpha(128));
  DLRenderer* canvas = band.DLBeginGroup({nullptr, false, true, kBand});
  Opaque(*canvas);
  canvas->DLEndGroup();
}

// Strips that fade in, in a knockout group that is not isolated, like the rings of a radial gradient.
void Rings(DLRenderer& target, uint8_t alpha) {
  Check(target.DLSetAlpha(alpha));
  DLRenderer* rings = target.DLBeginGroup({nullptr, true, false, kBand});
  FadingStrips(*rings);
  rings->DLEndGroup();
}

void KnockoutOverOpaque(DLRenderer& band) {
  Opaque(band);
  Rings(band, 255);
}

// At half opacity, over a backdrop that lets the paper show.
void FadedKnockoutOverTranslucent(DLRenderer& band) {
  Translucent(band);
  Rings(band, 128);
}

// At half opacity in a group that is not isolated either, whose own backdrop is the opaque band.
void KnockoutInAGroup(DLRenderer& band) {
  Opaque(band);
  DLRenderer* outer = band.DLBeginGroup({nullptr, false, false, kBand});
  Translucent(*outer);
  Rings(*outer, 128);
  outer->DLEndGroup();
}

void Band(benchmark::State& state, void (*draw)(DLRenderer&)) {
  PMPool pool;
  DLContext context(pool);
  const auto space =
      DLColorSpaceCreate(context, DLSpaceType::kBlend, ColorFormat::kRGB8i24, RMColorSpaceId::kSRGB, nullptr);
  DLOwnedPixmap planes;
  Check(DLGroupPixmapCreate(space->colorFormat, kBand, pool, planes));
  for (auto _ : state) {
    const Ref<DLRenderer> band = DLXRenderCreate(context, planes, space, DLXKnockout::kNo, DLXClearing::kWhenRead);
    draw(*band);
    Check(band->DLFinish());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBand.width() * kBand.height());
}

BENCHMARK_CAPTURE(Band, blank, Blank);
BENCHMARK_CAPTURE(Band, opaque, Opaque);
BENCHMARK_CAPTURE(Band, translucent, Translucent);
BENCHMARK_CAPTURE(Band, translucent_over_opaque, TranslucentOverOpaque);
BENCHMARK_CAPTURE(Band, translucent_over_translucent, TranslucentOverTranslucent);
BENCHMARK_CAPTURE(Band, fading_strips, FadingStrips);
BENCHMARK_CAPTURE(Band, faded_canvas, FadedCanvas);
BENCHMARK_CAPTURE(Band, knockout_over_opaque, KnockoutOverOpaque);
BENCHMARK_CAPTURE(Band, knockout_in_a_group, KnockoutInAGroup);
BENCHMARK_CAPTURE(Band, faded_knockout_over_translucent, FadedKnockoutOverTranslucent);

}  // namespace
}  // namespace inkcount
