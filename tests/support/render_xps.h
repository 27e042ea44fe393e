// Renders a package in memory the way the library does, down to the pixels and tags that the counter would be given.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "host/xps_render_filter.h"
#include "tests/support/page_raster.h"
#include "tests/support/xps_builder.h"

namespace inkcount {

struct RenderedPage {
  bool ok() const { return !Failed(status); }

  XPSErrorCode status = XPSErrorCode::kOk;
  PageRaster raster;
  std::string log;  // Every report so far, a line each.
};

// What the counter makes of a page in colour, with tags.
struct PageCounts {
  bool operator==(const PageCounts&) const = default;

  uint64_t pixels = 0;
  uint64_t inked = 0;
  std::array<uint64_t, 4> dots = {};
};

// One job, for any number of pages.
class TestXpsJob {
 public:
  TestXpsJob(PMPool& pool, std::string package);

  // Into any sink, as a host would have it.
  XPSErrorCode Process(const XPSPageRequest& request, RasterSink& sink) {
    return filter_.ProcessXpsPage(request, sink);
  }
  RenderedPage Render(const XPSPageRequest& request = {});
  // Nothing for a page that is refused.
  std::optional<PageCounts> Count(const XPSPageRequest& request = {});

  const std::string& log() const { return log_; }

 private:
  MemoryHostStream stream_;
  std::string log_;
  CTrimelFilterXpsRender filter_;
};

// At 96 dpi, so that a unit of markup is a pixel. Fails the test if the job leaves anything in its pool.
RenderedPage RenderXps(const XpsBuilder& xps, int32_t pageIndex = 0);

// The same for one page around `body`. One that is wider than high is turned, as in print.
RenderedPage RenderMarkup(std::string_view body, double width = 100, double height = 100,
                          std::string_view attributes = "");

}  // namespace inkcount
