// What colour management costs a job: setting up, one colour, and a row of a photograph.
#include <benchmark/benchmark.h>

#include <random>

#include "tests/ccm/test_page.h"

namespace inkcount {
namespace {

using Id = RMColorSpaceId;

// Three contexts, each with its first colour.
void SetUpJob(benchmark::State& state, ColorFormat format) {
  // The pool outlives the iterations and its set-up is not timed. The page and its contexts are
  // made and destroyed inside the loop, so both count.
  PMPool pool;
  for (auto _ : state) {
    const TestPage test(pool, format);
    Ref<RMInfo> contexts[3];
    for (uint8_t i = 0; i < 3; ++i) {
      // Classes 1 to 3; the class of value 0 gets no context here.
      contexts[i] = test.ContextFor(static_cast<RMObjectClass>(i + 1));
      benchmark::DoNotOptimize(ConvertColor(*contexts[i], {0.2f, 0.4f, 0.6f}));
    }
  }
}
BENCHMARK_CAPTURE(SetUpJob, color, ColorFormat::kRGB8i32);
BENCHMARK_CAPTURE(SetUpJob, gray, ColorFormat::kK8);
BENCHMARK_CAPTURE(SetUpJob, mono, ColorFormat::kK1);

void OneColor(benchmark::State& state, Id source, ColorFormat format) {
  PMPool pool;
  const TestPage test(pool, format);
  // Three components are given, so source must be a space of three, as sRGB and scRGB are.
  RMColorSpec input{.components = {0.2f, 0.4f, 0.6f}, .count = 3, .id = source, .spaceType = RMRole::kSource};
  RMColorSpec output{.count = ComponentCount(format), .id = Id::kDeviceDefault, .spaceType = RMRole::kOutput};
  for (auto _ : state) {
    // Part of the measured time, though every round sets the same space.
    benchmark::DoNotOptimize(test.page->SetSpaceId(RMRole::kSource, source));
    benchmark::DoNotOptimize(RMConvColor(input, output, *test.page));
  }
}
BENCHMARK_CAPTURE(OneColor, srgb_to_color, Id::kSRGB, ColorFormat::kRGB8i32);
BENCHMARK_CAPTURE(OneColor, srgb_to_gray, Id::kSRGB, ColorFormat::kK8);
BENCHMARK_CAPTURE(OneColor, scrgb_to_color, Id::kScRGB, ColorFormat::kRGB8i32);

// Noise, so that no pixel repeats. With the argument 1, the link is sampled anew for every row.
template <typename Sample>
void ConvertRow(benchmark::State& state, Id source, ColorFormat format) {
  constexpr size_t kPixels = 20000;
  PMPool pool;
  const TestPage test(pool, format);
  // ConvertPixels is not told the source space, so the page must know it first. The row's length
  // must agree with it: for sRGB, 20000 pixels are 60000 samples.
  benchmark::DoNotOptimize(test.page->SetSpaceId(RMRole::kSource, source));
  std::mt19937 random(1);
  std::vector<Sample> row(kPixels * RMSpaceComponentCount(source));
  ByteVector result;
  // The fixed seed gives the same noise in every run; the cast keeps the low 8 or 16 bits.
  for (Sample& sample : row) sample = static_cast<Sample>(random());
  for (auto _ : state) {
    // Timed along with the conversion. Without it, later rows can use the link that the first one
    // left.
    if (state.range(0)) test.page->Reclaim();
    benchmark::DoNotOptimize(ConvertPixels(*test.page, row, result));
  }
  // Pixels, not samples, so that sources of one, three and four components compare directly.
  state.SetItemsProcessed(state.iterations() * kPixels);
}

void Row(benchmark::State& state, Id source, ColorFormat format) { ConvertRow<uint8_t>(state, source, format); }
// Gradients are converted at 16 bits.
void DeepRow(benchmark::State& state, Id source, ColorFormat format) { ConvertRow<uint16_t>(state, source, format); }

// Every registration needs an Arg, because ConvertRow reads state.range(0).
BENCHMARK_CAPTURE(Row, srgb_copy, Id::kSRGB, ColorFormat::kRGB8i32)->Arg(0);
BENCHMARK_CAPTURE(Row, gray_to_color, Id::kDeviceGray, ColorFormat::kRGB8i32)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Row, rgb_to_color, Id::kScRGB, ColorFormat::kRGB8i32)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Row, rgb_to_gray, Id::kSRGB, ColorFormat::kK8)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Row, scrgb_to_gray, Id::kScRGB, ColorFormat::kK8)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Row, cmyk_to_color, Id::kDeviceCMYK, ColorFormat::kRGB8i32)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(DeepRow, gray_to_color, Id::kDeviceGray, ColorFormat::kRGB8i32)->Arg(0);
BENCHMARK_CAPTURE(DeepRow, rgb_to_gray, Id::kSRGB, ColorFormat::kK8)->Arg(0);

}  // namespace
}  // namespace inkcount
