#include "tests/support/render_xps.h"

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

RenderedPage RenderXps(const XpsBuilder& xps, int32_t pageIndex) {
  TestPool pool;
  return TestXpsJob(pool, xps.Build()).Render({.pageIndex = pageIndex, .dpi = 96});
}

RenderedPage RenderMarkup(std::string_view body, double width, double height, std::string_view attributes) {
  return RenderXps(XpsBuilder().AddPage(body, width, height, attributes));
}

}  // namespace inkcount
