#include "tests/support/render_xps.h"

#include "host/ink_counter.h"
#include "tests/support/test_pool.h"

namespace inkcount {

TestXpsJob::TestXpsJob(PMPool& pool, std::string package) : stream_(std::move(package)), filter_(pool) {
  XPSErrorLog& log = filter_.errorLog();
  log.userData = &log_;
  log.messageFn = [](uint32_t, void* text, const char* line) { static_cast<std::string*>(text)->append(line) += '\n'; };
  filter_.StartJob(Ref<XPSHostStream>(&stream_));
}

RenderedPage TestXpsJob::Render(const XPSPageRequest& request) {
  RenderedPage page;
  page.status = filter_.ProcessXpsPage(request, page.raster);
  page.log = log_;
  return page;
}

std::optional<PageCounts> TestXpsJob::Count(const XPSPageRequest& request) {
  struct Counter final : RasterSink {
    void BeginPage(int32_t width, int32_t height) override { pixels = static_cast<uint64_t>(width) * height; }
    void Take(int32_t, int32_t, const BitmapDesc& rows) override {
      inked += CountInkDots(CountMode::kColorTagged, dots, rows);
    }
    uint64_t pixels = 0;
    uint64_t inked = 0;
    InkCounters dots;
  } counter;
  if (Failed(filter_.ProcessXpsPage(request, counter))) return std::nullopt;
  const InkCounters& dots = counter.dots;
  return PageCounts{counter.pixels, counter.inked, {dots.cyan, dots.magenta, dots.yellow, dots.black}};
}

RenderedPage RenderXps(const XpsBuilder& xps, int32_t pageIndex) {
  TestPool pool;
  return TestXpsJob(pool, xps.Build()).Render({.pageIndex = pageIndex, .dpi = 96});
}

RenderedPage RenderMarkup(std::string_view body, double width, double height, std::string_view attributes) {
  return RenderXps(XpsBuilder().AddPage(body, width, height, attributes));
}

}  // namespace inkcount
