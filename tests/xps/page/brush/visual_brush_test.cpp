// Visual brushes, and brushes as opacity masks and under glyphs, from markup to pixels.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/support/test_fonts.h"
#include "tests/support/test_pool.h"
#include "tests/xps/page/brush/brush_markup.h"

namespace inkcount {
namespace {

using testing::HasSubstr;

constexpr char kOpaquePage[] = "xmlns:k='http://example.com/imaging/rvx/8.0ignorable' k:Opaque='true'";
const std::string kBlack = "Fill='#000000'";
// Maps the page onto itself at scale 1. The space at the end matters, since tests append further
// attributes directly.
const std::string kWholePage = "Viewbox='0,0,100,100' Viewport='0,0,100,100' ";

// Reads the lowest channel only, which equals the gray as long as the page is neutral. A raster
// without pixels would give 0 / 0, so the page's success is to be asserted first.
double MeanGray(const RenderedPage& page) {
  double sum = 0;
  for (const uint32_t pixel : page.raster.pixels()) sum += pixel & 0xFF;
  return sum / static_cast<double>(page.raster.pixels().size());
}

TEST(VisualBrushTest, MapsTheViewboxOntoTheViewportAndCutsOffTheRest) {
  const RenderedPage page =
      RenderMarkup(FillPage(Visual("Viewbox='10 0 10 20' Viewport='5, 5, 20, 20'", Rect(15, 0, 90, 10, kBlack))));
  ASSERT_TRUE(page.ok()) << page.log;
  // Viewbox x runs from 10 to 20 and doubles in width, while y keeps its scale. The rectangle is
  // cut to x 15 to 20, which lands on 15 to 25, and y 0 to 10 lands on 5 to 15. These two pixels
  // are opposite corners of that square.
  EXPECT_EQ(page.raster.color(15, 5), 0u);
  EXPECT_EQ(page.raster.color(24, 14), 0u);
  // One more pixel each way makes 11 * 11 = 121, hence the tolerance of 21 around 100.
  EXPECT_NEAR(page.raster.CountInked(), 100, 21);  // Rectangles may round outwards by a pixel.
}

TEST(VisualBrushTest, TilesKeepTheirShareOfInkAtEverySize) {
  for (const char* pageAttributes : {"", kOpaquePage}) {
    // The last size puts 10,000 tiles along each side of the page, a hundred to a pixel, so only
    // the mean can be right there.
    for (const char* size : {"50,50", "10,10", "4,4", "0.01,0.01"}) {
      const std::string tiling = "Viewbox='0,0,10,10' TileMode='FlipXY' Viewport='0,0," + std::string(size) + "'";
      const RenderedPage page =
          RenderMarkup(FillPage(Visual(tiling, Rect(0, 0, 5, 10, kBlack))), 100, 100, pageAttributes);
      ASSERT_TRUE(page.ok()) << size << page.log;
      // The left half of each tile is black, and mirroring does not alter its share, so the mean
      // is 255 / 2 whatever the size.
      EXPECT_NEAR(MeanGray(page), 127.5, 2) << size << " " << pageAttributes;
    }
  }
}

// A turned brush spans more tile indices than it shows tiles; these, of 17 x 17 pixels, are far from too small to see.
TEST(VisualBrushTest, ATurnedBrushOfManyVisibleTilesIsDrawnTileByTile) {
  const auto inked = [](const std::string& transform) {
    const std::string tiling = "Viewbox='0,0,10,10' TileMode='Tile' Viewport='0,0,17,17' Transform='" + transform + "'";
    const std::string page = "<Path Data='M 0,0 H 3300 V 3300 H 0 Z'><Path.Fill>" +
                             Visual(tiling, Rect(0, 0, 5, 10, kBlack)) + "</Path.Fill></Path>";
    TestPool pool;
    // The job has a name because its log is read after the count.
    TestXpsJob job(pool, XpsBuilder().AddPage(page, 3300, 3300).Build());
    const std::optional<PageCounts> counts = job.Count({.dpi = 96});
    EXPECT_TRUE(counts) << job.log();
    // If counting fails, 0 is returned, which also fails the comparison in the caller.
    return counts.value_or(PageCounts()).inked;
  };
  // Half of each tile is black; a tile's edge may round by a pixel either way.
  constexpr double kHalf = 3300.0 * 3300 / 2;
  EXPECT_NEAR(static_cast<double>(inked("1,0,0,1,0,0")), kHalf, kHalf / 10);
  // A turn by 45 degrees, with .707 as sine and cosine. The same 5,445,000 pixels are expected as
  // without it, give or take a tenth.
  EXPECT_NEAR(static_cast<double>(inked(".707,.707,-.707,.707,0,0")), kHalf, kHalf / 10);
}

TEST(VisualBrushTest, GrayAndOneBitPagesGetTheSameInk) {
  // The gradient runs from x = 90 to 99, far to the right of the stripe, so the stripe takes the
  // colour of the first stop throughout: plain black, but painted by way of a gradient.
  const std::string stripe =
      Rect(0, 0, 5, 10, "", "<Path.Fill>" + Linear("StartPoint='90,0' EndPoint='99,0'") + "</Path.Fill>");
  for (const char* output : {"Grayscale", "Monochrome"}) {
    for (const char* pageAttributes : {"", kOpaquePage}) {
      for (const char* size : {"50,50", "10,10", "0.01,0.01"}) {
        const std::string tiling = "Viewbox='0,0,10,10' TileMode='Tile' Viewport='0,0," + std::string(size) + "'";
        XpsBuilder xps;
        xps.AddPage(FillPage(Visual(tiling, stripe)), 100, 100, pageAttributes);
        const RenderedPage page = RenderXps(xps.SetJobTicket(TicketFeature("PageOutputColor", output)));
        ASSERT_TRUE(page.ok()) << output << size << page.log;
        // Wider than for colour pages, since one bit per pixel can reach a mean only by its
        // pattern of dots.
        EXPECT_NEAR(MeanGray(page), 127.5, 12) << output << " " << size << " " << pageAttributes;
      }
    }
  }
}

TEST(VisualBrushTest, FadesAsAWhole) {
  const std::string overlapping =
      "<Canvas>" + Rect(0, 0, 60, 100, kBlack) + Rect(40, 0, 100, 100, kBlack) + "</Canvas>";
  const RenderedPage page = RenderMarkup(FillPage(Visual(kWholePage + "Opacity='0.5'", overlapping)));
  ASSERT_TRUE(page.ok()) << page.log;
  // The rectangles overlap from x = 40 to 60. Fading each on its own would leave about 0x40 there;
  // fading the finished picture gives 0x80 on all 10,000 pixels.
  EXPECT_EQ(page.raster.CountColor(0x808080), 10000);
}

TEST(VisualBrushTest, WithoutAVisualOrWithoutAreaPaintsNothing) {
  const std::string square = Rect(0, 0, 100, 100, kBlack);
  // In turn no visual, a viewbox without width and a viewport without height. None of these is an
  // error: the page succeeds and stays blank.
  for (const std::string& brush : {Visual(kWholePage, ""), Visual("Viewbox='0,0,0,9' Viewport='0,0,9,9'", square),
                                   Visual("Viewbox='0,0,9,9' Viewport='0,0,9,0' TileMode='Tile'", square)}) {
    const RenderedPage page = RenderMarkup(FillPage(brush));
    ASSERT_TRUE(page.ok()) << page.log;
    EXPECT_EQ(page.raster.CountInked(), 0);
  }
}

TEST(VisualBrushTest, BadBoxesFailThePage) {
  const struct {
    const char* attributes;
    const char* message;
  } cases[] = {{"Viewport='0,0,9,9'", "Missing VisualBrush Viewbox"},
               {"Viewbox='0,0,9,9' Viewport='0,0,-1,9'", "Invalid VisualBrush Viewport dimensions"},
               {"Viewbox='0,0,9' Viewport='0,0,9,9'", "Viewbox"}};
  for (const auto& c : cases) {
    // The visual is left empty, which is allowed by itself, so the failure must come from the
    // boxes.
    const RenderedPage page = RenderMarkup(FillPage(Visual(c.attributes, "")));
    EXPECT_FALSE(page.ok());
    EXPECT_THAT(page.log, HasSubstr(c.message));
  }
}

// Brush n fills the page `fanOut` times with brush n - 1.
RenderedPage RenderNestedBrushes(int depth, int fanOut) {
  const auto fill = [](int level) {
    return Rect(0, 0, 100, 100, "Fill='{StaticResource b" + std::to_string(level) + "}'");
  };
  std::string brushes = "<SolidColorBrush x:Key='b0' Color='#000000'/>";
  // Brushes are defined from b0 upwards, because a StaticResource can refer only to a key defined
  // before it.
  for (int level = 1; level <= depth; ++level) {
    std::string canvas = "<Canvas>";
    for (int i = 0; i < fanOut; ++i) canvas += fill(level - 1);
    brushes += Visual(kWholePage + "x:Key='b" + std::to_string(level) + "'", canvas + "</Canvas>");
  }
  return RenderMarkup("<FixedPage.Resources><ResourceDictionary>" + brushes +
                      "</ResourceDictionary></FixedPage.Resources>" + fill(depth));
}

TEST(VisualBrushTest, DepthAndWorkAreBounded) {
  EXPECT_EQ(RenderNestedBrushes(16, 1).raster.CountColor(0), 10000);
  EXPECT_THAT(RenderNestedBrushes(500, 1).log, HasSubstr("nested too deeply"));
  // Thirty levels of four fills each come to 4^30, about 10^18 fills, so the test can end only if
  // the work is cut off. The depth of 30 is far below the 500 refused above.
  EXPECT_FALSE(RenderNestedBrushes(30, 4).ok());
}

// Both stops are black and only alpha changes, from clear on the left to opaque on the right. As a
// mask over black it leaves a gray of 255 - 2.55 * x.
const std::string kFadeIn = Linear("StartPoint='0,0' EndPoint='100,0'", Stop("#00000000", 0) + Stop("#FF000000", 1));

TEST(BrushMaskTest, AMaskActsOnceAndOnItsOwnElementAlone) {
  const std::string halfMask = Visual(kWholePage, Rect(0, 0, 100, 100, "Fill='#80000000'"));
  const std::string masked = Rect(0, 20, 100, 40, kBlack, "<Path.OpacityMask>" + halfMask + "</Path.OpacityMask>");
  const RenderedPage page = RenderMarkup(
      "<Canvas><Canvas.OpacityMask>" + kFadeIn + "</Canvas.OpacityMask>" + Rect(0, 0, 100, 20, kBlack) + "<Canvas>" +
      masked + Rect(0, 40, 100, 60, kBlack) + "</Canvas></Canvas>" + Rect(0, 60, 100, 80, kBlack));
  ASSERT_TRUE(page.ok()) << page.log;
  for (const int x : {20, 80}) {
    // The outer mask alone: 204 at x = 20 and 51 at x = 80.
    EXPECT_NEAR(Gray(page, x, 10), 255 - 2.55 * x, 3);
    // Both masks multiply here, giving 229.5 at x = 20 and 153 at x = 80. Applying either of them
    // twice would give a lighter gray.
    EXPECT_NEAR(Gray(page, x, 30), 255 - 2.55 * x / 2, 3);
    // The sibling drawn after the masked path has the outer mask only, so the inner one must have
    // ended with its element.
    EXPECT_NEAR(Gray(page, x, 50), 255 - 2.55 * x, 3);
    // Outside the canvas no mask is left, and black stays black.
    EXPECT_EQ(Gray(page, x, 70), 0);
  }
}

TEST(BrushMaskTest, ASingleTileHidesAllAroundIt) {
  // At 20 the tile is on the page and lets its 10 by 10 pixels through; at 500 it lies beyond the
  // page, and exactly nothing may show.
  for (const int left : {20, 500}) {
    const std::string tile =
        Visual("Viewbox='0,0,10,10' Viewport='" + std::to_string(left) + ",20,10,10'", Rect(0, 0, 10, 10, kBlack));
    const RenderedPage page =
        RenderMarkup(Rect(0, 0, 100, 100, kBlack, "<Path.OpacityMask>" + tile + "</Path.OpacityMask>"));
    ASSERT_TRUE(page.ok()) << page.log;
    EXPECT_NEAR(page.raster.CountInked(), left < 100 ? 100 : 0, left < 100 ? 21 : 0);
  }
}

// Black stripes 5 wide, every 10, from a tiled visual brush; tiled again, or not, by the visual that holds them.
std::string Stripes(const char* outerTiling) {
  const std::string inner =
      Visual("Viewbox='0,0,10,10' Viewport='0,0,10,10' TileMode='Tile'", Rect(0, 0, 5, 10, kBlack));
  // The stripes repeat every 10 units, which divides the outer tiles of 20 and the full width of
  // 100, so repeating them leaves no seam.
  return Visual(outerTiling, "<Canvas>" + FillPage(inner) + "</Canvas>");
}
// The expected gray of a pixel by its column; y plays no part but is needed to fit the signature
// of the cases' functions.
int StripeGray(double x, double) { return static_cast<int>(x) % 10 < 5 ? 0 : 255; }

// Each brush fills, or as a mask lets through, what it would on its own, however deep it lies.
TEST(BrushNestingTest, BrushesWithinBrushesAndMasksLookAsOnTheirOwn) {
  // Adds half a pixel because the gradient is seen at the pixel's centre.
  const auto fade = [](double x, double) { return 255 - 2.55 * (x + 0.5); };
  const auto halfFade = [](double x, double) { return 255 - 1.275 * (x + 0.5); };
  // Here 49.5 stands for the centre at 50, again by half a pixel. The middle is clear and so
  // white, and beyond the radius of 50 the last stop holds, which min expresses: pixel (2, 3) is
  // about 66 away and black.
  const auto rings = [](double x, double y) { return 255 * (1 - std::min(std::hypot(x - 49.5, y - 49.5) / 50, 1.0)); };
  const std::string overlapping =
      "<Canvas>" + Rect(0, 0, 60, 100, kBlack) + Rect(40, 0, 100, 100, kBlack) + "</Canvas>";
  const std::string clearToBlack = Stop("#00000000", 0) + Stop("#FF000000", 1);
  const std::string translucentRings =
      Radial("GradientOrigin='50,50' Center='50,50' RadiusX='50' RadiusY='50'", clearToBlack);
  const struct {
    std::string brush;
    // As a mask the brush lies over a black page, so its alpha a shows as the gray 255 * (1 - a).
    bool asMask;
    std::function<double(double, double)> gray;
  } cases[] = {
      {Stripes(kWholePage.c_str()), false, StripeGray},
      {Stripes("Viewbox='0,0,20,20' Viewport='0,0,20,20' TileMode='Tile'"), false, StripeGray},
      {Stripes(kWholePage.c_str()), true, StripeGray},
      {Visual(kWholePage, FillPage(kFadeIn)), true, fade},
      {Visual(kWholePage + "Opacity='0.5'", FillPage(kFadeIn)), true, halfFade},
      {Visual(kWholePage, Rect(0, 0, 100, 100, kBlack, "<Path.OpacityMask>" + kFadeIn + "</Path.OpacityMask>")), true,
       fade},
      {Visual(kWholePage + "Opacity='0.5'", overlapping), true, [](double, double) { return 127.5; }},
      {translucentRings, true, rings},
      {Visual(kWholePage, FillPage(translucentRings)), true, rings},
  };
  for (const auto& c : cases) {
    const std::string markup =
        c.asMask ? Rect(0, 0, 100, 100, kBlack, "<Path.OpacityMask>" + c.brush + "</Path.OpacityMask>")
                 : FillPage(c.brush);
    const RenderedPage page = RenderMarkup(markup);
    ASSERT_TRUE(page.ok()) << markup << page.log;
    for (const int y : {3, 50, 96}) {
      // Against the stripes, columns ending in 0 to 3 fall on black and those ending in 7 or 8 on
      // white.
      for (const int x : {2, 12, 17, 23, 38, 50, 61, 77, 88, 97}) {
        EXPECT_NEAR(Gray(page, x, y), c.gray(x, y), 8) << markup << " at " << x << ", " << y;
      }
    }
  }
}

// Two halves of alpha over each other let three quarters through, unless the mask's canvas knocks the first out:
// it does when the mask is one tile or repeated as a pattern, not when its tiles are drawn one by one.
TEST(BrushMaskTest, ACanvasInAMaskKnocksOutUnlessItsTilesAreDrawnOneByOne) {
  const std::string halves =
      "<Canvas>" + Rect(0, 0, 10, 10, "Fill='#80000000'") + Rect(0, 0, 10, 10, "Fill='#80000000'") + "</Canvas>";
  const struct {
    std::string tiling;
    // Alpha 0x80 lets 0.502 through, leaving 255 * 0.498 = 127. Two layers that add up leave 0.498
    // * 0.498 of the white, or 63.
    double gray;
  } cases[] = {
      {"Viewbox='0,0,10,10' Viewport='0,0,10,10' TileMode='Tile'", 127},
      {"Viewbox='0,0,10,10' Viewport='0,0,100,100'", 127},
      {"Viewbox='0,0,10,10' Viewport='0,0,60,60' TileMode='Tile'", 63},
  };
  for (const auto& c : cases) {
    const std::string markup =
        Rect(0, 0, 100, 100, kBlack, "<Path.OpacityMask>" + Visual(c.tiling, halves) + "</Path.OpacityMask>");
    const RenderedPage page = RenderMarkup(markup);
    ASSERT_TRUE(page.ok()) << markup << page.log;
    for (const int at : {5, 50, 95}) EXPECT_NEAR(Gray(page, at, at), c.gray, 3) << markup << " at " << at;
  }
}

TEST(BrushMaskTest, MasksOverALargePageTakeNoMemoryWhereNothingIsDrawn) {
  const std::string masked =
      "<Canvas><Canvas.OpacityMask>" + kFadeIn + "</Canvas.OpacityMask>" + Rect(0, 100, 100, 200, kBlack) + "</Canvas>";
  const RenderedPage small = RenderMarkup(masked, 100, 200);
  // 3 MiB are fewer bytes than the 4,000,000 pixels of the large page, so not even one byte a
  // pixel could be held for all of it.
  TestPool pool(3 << 20);
  const RenderedPage large = TestXpsJob(pool, XpsBuilder().AddPage(masked, 2000, 2000).Build()).Render({.dpi = 96});
  ASSERT_TRUE(small.ok() && large.ok()) << large.log;
  EXPECT_EQ(large.raster.CountInked(), small.raster.CountInked());
  for (int x = 0; x < 100; ++x) {
    // Row 150 crosses the middle of the rectangle. The small page, drawn from the same markup,
    // serves as the reference for both colour and tag.
    EXPECT_EQ(large.raster.color(x, 150), small.raster.color(x, 150));
    EXPECT_EQ(large.raster.tag(x, 150), small.raster.tag(x, 150));
  }
}

// Two squares of 50 pixels from (10, 10) on, the second 30 further right.
RenderedPage RenderGlyphs(const std::string& brush, const std::string& attributes, const char* pageAttributes = "") {
  XpsBuilder xps;
  xps.AddResource("/font.ttf", kFontContentType, TestFont().Build());
  xps.AddPage(
      "<Glyphs FontUri='/font.ttf' FontRenderingEmSize='100' OriginX='10' OriginY='60' UnicodeString='AA' "
      "Indices=',30' " +
          attributes + "><Glyphs.Fill>" + brush + "</Glyphs.Fill></Glyphs>",
      100, 100, pageAttributes);
  return RenderXps(xps);
}

TEST(BrushGlyphTest, ARunIsFilledAsOneShape) {
  const RenderedPage page = RenderGlyphs(kFadeIn, "Opacity='0.5'");
  ASSERT_TRUE(page.ok()) << page.log;
  // The squares span x from 10 to 60 and from 40 to 90, so together they cover 80 columns, with
  // the overlap counted once.
  EXPECT_EQ(page.raster.CountInked(), 80 * 50);
  // x = 50 is in both squares. Filled one after the other they would be darker there than the
  // single layer expected, 255 - 63.75.
  for (const int x : {10, 50, 89}) EXPECT_NEAR(Gray(page, x, 59), 255 - 2.55 * x / 2, 3);
}

TEST(BrushGlyphTest, WithoutTransparencyGlyphsAreFilledOneByOne) {
  const RenderedPage page = RenderGlyphs(Linear("StartPoint='0,0' EndPoint='100,0'"), "", kOpaquePage);
  ASSERT_TRUE(page.ok()) << page.log;
  EXPECT_EQ(page.raster.CountInked(PixelTag::kText), 80 * 50);
  // The gradient is opaque here, so painting the overlap twice with the same colours leaves it
  // unchanged, and x = 50 still gives 127.5.
  for (const int x : {10, 50, 89}) EXPECT_NEAR(Gray(page, x, 59), 2.55 * x, 3);
}

TEST(BrushMemoryTest, ARefusedAllocationGivesAnErrorOrTheRightPage) {
  // The first stop is half transparent, so the tiles made from these rings carry alpha of their
  // own below the canvas's opacity and mask.
  const std::string rings =
      Radial("GradientOrigin='2,2' Center='2,2' RadiusX='3' RadiusY='3'", Stop("#80FF0000", 0) + Stop("sc#0,0,1", 1));
  const std::string tiles = Visual("Viewbox='0,0,100,100' Viewport='0,0,5,5' TileMode='Tile'", FillPage(rings));
  const std::string specks = Visual("Viewbox='0,0,9,9' Viewport='0,0,.1,.1' TileMode='Tile'", Rect(0, 0, 5, 5, kBlack));
  XpsBuilder xps;
  // Puts a group with opacity, a tiled mask of tiny tiles and a tiled fill with a gradient on one
  // small page, so that one loop refuses allocations in all of them.
  xps.AddPage(
      "<Canvas Opacity='0.9'><Canvas.OpacityMask>" + specks + "</Canvas.OpacityMask>" + FillPage(tiles) + "</Canvas>",
      32, 32);
  const RenderedPage expected = RenderXps(xps);
  ASSERT_TRUE(expected.ok()) << expected.log;
  const std::string package = xps.Build();
  // Moves the refusal one allocation further each time, until a run needs fewer than n and nothing
  // is refused.
  for (uint64_t n = 0;; ++n) {
    TestPool pool;
    pool.FailOnce(n);
    const RenderedPage page = TestXpsJob(pool, package).Render({.dpi = 96});
    // An error is acceptable, but a page that claims success must equal the undisturbed one pixel
    // for pixel.
    ASSERT_TRUE(!page.ok() || page.raster.pixels() == expected.raster.pixels()) << pool.lastRefusal();
    if (!pool.refusedAny()) break;
  }
}

}  // namespace
}  // namespace inkcount
