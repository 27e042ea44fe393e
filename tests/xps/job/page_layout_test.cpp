// Where a page's ink lands on the raster, for the tickets that decide it, at every reduce level.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/render_xps.h"
#include "tests/support/test_pool.h"

namespace inkcount {
namespace {

// Keeps the size of the page and the box around its tagged pixels, without the pixels.
struct InkBox final : RasterSink {
  void BeginPage(int32_t inWidth, int32_t inHeight) override { width = inWidth, height = inHeight; }
  // Bitmaps come with their own place on the page, so x and y are moved by left and top before
  // they enter the box.
  void Take(int32_t left, int32_t top, const BitmapDesc& bitmap) override {
    for (int32_t y = 0; y < bitmap.height; ++y) {
      for (int32_t x = 0; x < bitmap.width; ++x) {
        // The tag plane holds two bits for a pixel and 16 pixels in a word, the first in the
        // highest bits. Pixel 17 of a row is in word 1 at shift 28. Any value but 0 counts as ink.
        const uint32_t word = bitmap.tagPlane[y * bitmap.tagRowWords + x / 16];
        // Both corners of a box lie inside it, which is why a single pixel has the same corner
        // twice.
        if (word >> (30 - 2 * (x % 16)) & 3) box = box.Union({left + x, top + y, left + x, top + y});
      }
    }
  }

  int32_t width = 0;
  int32_t height = 0;
  // Has to start out empty for Union, or the origin would become part of every result.
  PixelBox box;
};

// Two inches by one, an inch from the left and half an inch from the top.
constexpr char kMark[] = R"(<Path Data="M 96,48 h 192 v 96 h -192 Z" Fill="#000000"/>)";

// Ticket lengths are in micrometres: 215900 / 25400 is 8.5 inches, and 279400 is 11 inches.
const std::string kLetter = TicketMediaSize("NorthAmericaLetter", 215900, 279400);

std::string Scaling(std::string_view option, std::string_view content = "") {
  return TicketFeature("PageScaling", option, content);
}
std::string Orientation(std::string_view option) { return TicketFeature("PageOrientation", option); }
std::string Aligned(std::string_view option, std::string_view alignment) {
  std::string feature = Scaling(option);
  // The alignment must be nested in the scaling feature, so it is put in front of the last closing
  // tag.
  return feature.insert(feature.rfind("</"), TicketFeature("ScaleOffsetAlignment", alignment));
}

InkBox Render(const XpsBuilder& xps, const XPSPageRequest& request) {
  TestPool pool;
  // The stream is a local handed over by reference. Being declared before the filter, it is
  // destroyed after it.
  MemoryHostStream stream(xps.Build());
  CTrimelFilterXpsRender filter(pool);
  filter.StartJob(Ref<XPSHostStream>(&stream));
  InkBox ink;
  EXPECT_EQ(filter.ProcessXpsPage(request, ink), XPSErrorCode::kOk);
  return ink;
}

TEST(PageLayout, EveryReduceLevelShowsThePictureOfTheFullPage) {
  // An offset of 25400 is one inch, or 600 pixels at full size.
  const std::string half = Scaling("CustomSquare", TicketProperty("Scale", 50) + TicketProperty("OffsetWidth", 25400));
  // 107950 is 4.25 inches, 2550 pixels before the margins. The page shrinks to half and is centred
  // in 6600 pixels of height: 1650 + 150 less the margin of 100 gives the top at 1700.
  const std::string target =
      Scaling("vendor:FitToPage", TicketProperty("vendor:TargetMediaSizeWidth", 107950) +
                                      TicketProperty("vendor:TargetMediaSizeHeight", 279400) +
                                      TicketProperty("vendor:TargetMediaSizeName", "string", "narrow"));
  // Full size is 600 dpi: 816 units are 8.5 inches or 5100 pixels, and the mark starts at 600,
  // 300. Named media lose 100 pixels on each side, which leaves 4900 by 6400 and moves the mark to
  // 500, 200. The custom offset counts from that inner area: 300 + 600 is 900. A page of 392 units
  // is 2450 pixels and grows twofold; of the 1500 left in height, centring puts 750 above, so the
  // mark is at 750 + 600.
  const struct {
    const char* name;
    std::string ticket;
    double pageWidth, pageHeight;
    int32_t width, height;           // Of the raster at full size.
    double left, top, across, down;  // Of the mark there.
    const char* attributes = "";
  } kCases[] = {
      {"no ticket", "", 816, 1056, 5100, 6600, 600, 300, 1200, 600},
      {"landscape page", "", 1056, 816, 5100, 6600, 300, 4800, 600, 1200},
      {"named media", kLetter, 816, 1056, 4900, 6400, 500, 200, 1200, 600},
      {"upside down", kLetter + Orientation("ReversePortrait"), 816, 1056, 4900, 6400, 3200, 5600, 1200, 600},
      {"fitted to the media", kLetter, 408, 528, 4900, 6400, 1100, 500, 2400, 1200},
      {"unscaled", kLetter + Scaling("None"), 408, 528, 4900, 6400, 500, 200, 1200, 600},
      {"unscaled, no media", Scaling("None"), 408, 528, 2550, 3300, 600, 300, 1200, 600},
      {"unscaled, turned", kLetter + Scaling("None") + Orientation("ReverseLandscape"), 528, 408, 4900, 6400, 1550, 500,
       600, 1200},
      {"custom", kLetter + half, 816, 1056, 4900, 6400, 900, 150, 600, 300},
      {"custom, turned", kLetter + half + Orientation("Landscape"), 1056, 816, 4900, 6400, 150, 4900, 300, 600},
      {"centred", kLetter + Scaling("FitApplicationMediaSizeToPageImageableSize"), 392, 392, 4900, 6400, 1200, 1350,
       2400, 1200},
      {"at the bottom", kLetter + Aligned("FitApplicationMediaSizeToPageImageableSize", "BottomLeft"), 392, 392, 4900,
       6400, 1200, 2100, 2400, 1200},
      {"content box", Scaling("FitApplicationContentSizeToPageImageableSize"), 816, 1056, 5100, 6600, 0, 0, 2400, 1200,
       R"(ContentBox="96,48,408,528")"},
      {"invalid content box", Scaling("FitApplicationContentSizeToPageImageableSize"), 816, 1056, 5100, 6600, 600, 300,
       1200, 600, R"(ContentBox="10,10,0,50")"},
      {"bleed box", Scaling("FitApplicationBleedSizeToPageImageableSize"), 816, 1056, 5100, 6600, 600, 450, 600, 300,
       R"(BleedBox="-96,-96,1632,2112")"},
      {"target size", target, 816, 1056, 2350, 6400, 200, 1700, 600, 300},
  };
  for (const auto& c : kCases) {
    XpsBuilder xps;
    xps.AddPage(kMark, c.pageWidth, c.pageHeight, c.attributes);
    if (!c.ticket.empty()) xps.SetPageTicket(c.ticket);
    // Each shift halves the sides, rounding down: 5100 >> 3 is 637. Edges of the mark may then
    // fall between pixels, hence the tolerances.
    for (int shift = 0; shift <= 3; ++shift) {
      SCOPED_TRACE(std::string(c.name) + ", shift " + std::to_string(shift));
      const InkBox ink = Render(xps, {.reduceShift = shift});
      const double factor = 1 << shift;
      EXPECT_EQ(ink.width, c.width >> shift);
      EXPECT_EQ(ink.height, c.height >> shift);
      EXPECT_NEAR(ink.box.x0, c.left / factor, 1);
      EXPECT_NEAR(ink.box.y0, c.top / factor, 1);
      EXPECT_NEAR(ink.box.width(), c.across / factor, 1.5);
      EXPECT_NEAR(ink.box.height(), c.down / factor, 1.5);
    }
  }
}

TEST(PageLayout, NoSideExceeds30000Pixels) {
  // At 600 dpi the page would be 20000 by 40000 pixels. It is reduced by 0.75 on both sides, so
  // its shape is kept, and the mark shrinks from 1200 to 900.
  const InkBox fitted = Render(XpsBuilder().AddPage(kMark, 3200, 6400), {});
  EXPECT_EQ(std::pair(fitted.width, fitted.height), std::pair(15000, 30000));
  EXPECT_NEAR(fitted.box.width(), 900, 1.5);

  // An explicit scale of 100 percent does not lift the limit; the mark is reduced just the same.
  const InkBox custom = Render(
      XpsBuilder().AddPage(kMark, 3200, 6400).SetJobTicket(Scaling("CustomSquare", TicketProperty("Scale", 100))), {});
  EXPECT_NEAR(custom.box.width(), 900, 1.5);
  EXPECT_NEAR(custom.box.height(), 450, 1.5);
}

TEST(PageLayout, TheRequestOverridesSizeAndRotation) {
  // The size requested is in pixels. At half scale the mark covers 96 by 48 at 48, 24; the half
  // turn moves it to 408 - 48 - 96 = 264 and 528 - 24 - 48 = 456.
  const InkBox ink = Render(XpsBuilder().AddPage(kMark), {.size = {{408, 528}}, .rotation = 180});
  EXPECT_EQ(std::pair(ink.width, ink.height), std::pair(408, 528));
  EXPECT_EQ(ink.box, PixelBox::FromSize(264, 456, 96, 48));
}

TEST(PageLayout, RefusesPagesWithoutAUsableSize) {
  EXPECT_EQ(RenderMarkup("", 1, 501).status, XPSErrorCode::kLimitExceeded);
  // The raw page has neither width nor height, and the log names the height.
  const RenderedPage bare =
      RenderXps(XpsBuilder().AddRawPage(R"(<FixedPage xmlns="http://schemas.microsoft.com/xps/2005/06"/>)"));
  EXPECT_EQ(bare.status, XPSErrorCode::kInvalidAttribute);
  EXPECT_NE(bare.log.find("Need FixedPage height attribute"), std::string::npos) << bare.log;
}

}  // namespace
}  // namespace inkcount
