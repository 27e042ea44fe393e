// The image layer alone: a photograph's rows are turned into the cells of a Letter page at 600 dpi, and then dropped.
// The figures count device pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "xpsrip/dl/context.h"
#include "xpsrip/dl/image.h"
#include "xpsrip/dl/query.h"
#include "xpsrip/dl/renderer.h"
#include "xpsrip/img/image.h"

namespace inkcount {
namespace {

// Times the conversion of image rows into device cells, with no drawing behind it. FullPage
// describes an image sized for the page at a given scale and angle, Convert feeds it the same row
// again and again until no cell is pending, and Sink stands in for the renderer and takes the
// finished cells.
constexpr PixelBox kPage = PixelBox::FromSize(0, 0, 5100, 6600);

class Sink final : public DLRenderer, public IMGClient {
 public:
  explicit Sink(DLContext& context) : DLRenderer(context, DLRendererKind::kNull, ColorFormat::kRGB8i32) {}

  DLStatus DLQuery(DLQueryRef query) override {
    return DLQueryRenderer(colorFormat(), DLColorHandling::kDevice, query);
  }
  IMGVisibility ClipTest(const PixelBox&) override { return IMGVisibility::kInside; }
  bool ClipCell(const PixelBox&, const PixelBox&, IMGPlane) override { return true; }
  // The reference is given up on return, so the sink keeps no cell alive.
  bool CellDone(Ref<DLImage>) override { return true; }
};

bool Convert(const IMGConvertState& state, PDIImage& image, const std::vector<uint8_t>& row) {
  if (Failed(PDIImageRender(state, image))) return false;
  if (!image.pixarray.AllocateTable(image.rowsPerBatch) || !image.pixarray.AllocateRows(row.size())) return false;
  // y counts source rows; the loop has no bound of its own but ends when no cell is pending. Each
  // row must be in place before IMGConvertBand is called for it.
  for (int32_t y = 0; image.pendingCell(); ++y) {
    std::copy(row.begin(), row.end(), image.pixarray.row(y));
    if (Failed(IMGConvertBand(state, image, y))) return false;
  }
  return true;
}

void FullPage(benchmark::State& run, double scale, double degrees, ColorFormat format, IMGSourceKind kind) {
  PMPool pool;
  DLContext context(pool);
  Sink sink(context);
  IMGConvertState state(pool);
  // The screen holds only a pointer into this table, so the table is kept for the whole run.
  const std::vector<uint8_t> thresholds(64 * 64, 128);
  const IMGScreen screen{thresholds.data(), 64, 64};
  PDIImageSetScreens(state, format, {&screen, 1});

  for (auto _ : run) {
    PDIImage image(pool, sink);
    // scale is device pixels per sample: 2 gives 2550 samples a row, 0.8 gives 6375, more than the
    // page has pixels.
    image.width = static_cast<int32_t>(kPage.width() / scale);
    image.height = static_cast<int32_t>(kPage.height() / scale);
    image.sourceKind = kind;
    image.colorFormat = format;
    image.components = ComponentCount(format);
    image.device = kPage;
    image.matrix = PDIMatrixD::Scaling(scale, scale).Then(PDIMatrixD::Rotation(degrees));
    // The dereference relies on the matrix having an inverse, which it has as long as scale is not
    // zero.
    image.inverse = *image.matrix.Inverse();
    PDIImageClassify(sink, image);
    if (!Convert(state, image, std::vector<uint8_t>(size_t(image.width) * image.components, 99)))
      run.SkipWithError("failed");
  }
  run.SetItemsProcessed(run.iterations() * kPage.width() * kPage.height());
}

using enum ColorFormat;
using enum IMGSourceKind;

BENCHMARK_CAPTURE(FullPage, direct, 2, 0, kRGB8i24, kTransparent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullPage, reduced, 0.8, 0, kRGB8i24, kTransparent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullPage, rotated, 2, 3, kRGB8i24, kTransparent)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullPage, reduced_opaque, 0.8, 0, kRGB8i32, kEightBit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullPage, screened, 2, 0, kK1, kEightBit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace inkcount
