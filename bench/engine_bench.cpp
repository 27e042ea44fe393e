// Filling, stroking and clipping, on a Letter page at 600 dpi and a target that draws nothing. Ten times the segments
// should cost about ten times the time, except in the scribble, whose crossings grow with the square.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <random>

#include "xpsrip/dl/factories.h"
#include "xpsrip/pdi/engine.h"

namespace inkcount {
namespace {

constexpr int kWidth = 5100;
constexpr int kHeight = 6600;

void Check(PDIError status) {
  if (Failed(status)) std::abort();
}

struct Page {
  Page() {
    PDIframedevice(context);
    Check(PDIdimensions(context, kWidth, kHeight, ColorFormat::kK8, {}));
    Check(PDIsetdevice(context, DLNullCreate(context, ColorFormat::kK8)));
    context.graphics.line = {3, 10, PDILineJoin::kClippedMiter};
  }

  PMPool pool;
  PDIContext context{pool};
};

// A saw blade that runs to and fro down the page. Every tooth is as large as the others and no two sides cross, so the
// work that cannot be avoided is in proportion to the segments.
void AddSaw(PDIContext& context, int64_t segments, float shift = 0) {
  constexpr int kPerRow = 500;
  Check(PDIRmovetods(context, {10 + shift, 10}));
  for (int i = 0; i < segments; ++i) {
    const int row = i / kPerRow;
    const int column = row % 2 ? kPerRow - 1 - i % kPerRow : i % kPerRow;
    Check(PDIRlinetods(context, {20 + shift + column * 10.1f, 10 + row * 32.3f + (column % 2) * 20}));
  }
}

void Fill(benchmark::State& state) {
  Page page;
  for (auto _ : state) {
    AddSaw(page.context, state.range(0));
    Check(PDIRfill(page.context));
  }
}

void Stroke(benchmark::State& state) {
  Page page;
  for (auto _ : state) {
    AddSaw(page.context, state.range(0));
    Check(PDIRstrokepath(page.context));
    Check(PDIRfill(page.context));
  }
}

void StrokeDashed(benchmark::State& state) {
  Page page;
  Check(PDIRsetdash(page.context, std::array{20.0f, 9.0f}, 0));
  for (auto _ : state) {
    AddSaw(page.context, state.range(0));
    Check(PDIRstrokepath(page.context));
    Check(PDIRfill(page.context));
  }
}

// Two nested clips of that many segments each, and a fill through them.
void Clip(benchmark::State& state) {
  Page page;
  for (auto _ : state) {
    const PDIPathGuard guard(page.context);
    for (float shift : {0.0f, 3.0f}) {
      AddSaw(page.context, state.range(0), shift);
      Check(PDIRclip(page.context));
      PDIRnewpath(page.context);
    }
    Check(PDIRrectds(page.context, {0, 0, kWidth, kHeight}));
    Check(PDIRfill(page.context));
    PDIClipCacheClear(page.context);
  }
}

void FillScribble(benchmark::State& state) {
  Page page;
  for (auto _ : state) {
    std::mt19937 random(1);
    Check(PDIRmovetods(page.context, {}));
    for (int i = 0; i < state.range(0); ++i) {
      Check(
          PDIRlinetods(page.context, {static_cast<float>(random() % kWidth), static_cast<float>(random() % kHeight)}));
    }
    Check(PDIReofill(page.context));
  }
}

void FillSmallDisc(benchmark::State& state) {
  Page page;
  for (auto _ : state) {
    Check(PDIRellipse(page.context, {500, 500}, {30, 30}));
    Check(PDIRfill(page.context));
  }
}

void BySegments(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(Fill)->Apply(BySegments);
BENCHMARK(Stroke)->Apply(BySegments);
BENCHMARK(StrokeDashed)->Apply(BySegments);
BENCHMARK(Clip)->Apply(BySegments);
BENCHMARK(FillScribble)->Apply(BySegments);
BENCHMARK(FillSmallDisc);

}  // namespace
}  // namespace inkcount
