/*
 * Renders small markup pages and checks pixels or logged failures to pin down how a canvas hands
 * its transform, clip, opacity and mask to its children. The helpers build markup strings, which
 * go through the fixture to a raster or a log. Several tests add a plain square after the last
 * closing tag, so that an effect outliving its canvas shows up as a wrong colour or count. The
 * sample kNested is drawn on a page, inside a brush, without transparency, after a failed page and
 * with memory running out, and the results are compared.
 */
#include "tests/support/test_fonts.h"
#include "tests/support/test_pool.h"
#include "tests/xps/page/markup_fixture.h"

namespace inkcount {
namespace {

using testing::HasSubstr;

std::string Repeated(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

// Viewbox and viewport are the same absolute square, so the content lands on the page neither
// scaled nor shifted: a 2 by 2 square in the visual still inks 4 pixels.
std::string VisualBrush(const std::string& attributes, const std::string& content = "") {
  return "<VisualBrush Viewbox='0,0,100,100' Viewport='0,0,100,100' ViewboxUnits='Absolute' ViewportUnits='Absolute' " +
         attributes + ">" + content + "</VisualBrush>";
}

// Paints the page with a brush that shows `visual` at its own size.
std::string AsVisual(const std::string& visual) {
  return "<Path Data='" + Square(0, 0, 100) + "'><Path.Fill>" +
         VisualBrush("", "<VisualBrush.Visual>" + visual + "</VisualBrush.Visual>") + "</Path.Fill></Path>";
}

// Each of `length` brushes shows a canvas that uses the brush before it `fanOut` times.
std::string VisualChain(int length, int fanOut) {
  // The chain ends at b0, a plain colour, and a brush is defined after the one it names. Painting
  // b(length) reaches b0 fanOut to the power of length times: length 3 with fanOut 10 gives 1000
  // uses from only 30 squares of markup.
  std::string resources = "<SolidColorBrush x:Key='b0' Color='#000000'/>";
  const auto use = [](int i) { return FilledSquare(0, 0, 2, "{StaticResource b" + std::to_string(i) + "}"); };
  for (int i = 1; i <= length; ++i) {
    resources +=
        VisualBrush("x:Key='b" + std::to_string(i) + "'",
                    "<VisualBrush.Visual><Canvas>" + Repeated(use(i - 1), fanOut) + "</Canvas></VisualBrush.Visual>");
  }
  return "<FixedPage.Resources><ResourceDictionary>" + resources + "</ResourceDictionary></FixedPage.Resources>" +
         use(length);
}

// In page pixels the clip runs from 10 to 40 both ways. The red square starts 5 units in, at x =
// 20, and is cut by the clip to 20 by 30. The blue one has lost that inner shift and covers 4 by 4
// pixels from 10,10.
const std::string kNested = R"(
    <Canvas RenderTransform="2,0,0,2,10,10">
      <Canvas.Clip><PathGeometry Figures="M 0,0 H 15 V 15 H 0 Z"/></Canvas.Clip>
      <Canvas><Canvas.RenderTransform><MatrixTransform Matrix="1,0,0,1,5,0"/></Canvas.RenderTransform>)" +
                            FilledSquare(0, 0, 40, "#FF0000") + "</Canvas>" + FilledSquare(0, 0, 2, "#0000FF") +
                            "</Canvas>";

TEST(Canvas, TransformAndClipHoldForItsChildrenOnly) {
  const PageRaster raster = Draw(kNested + FilledSquare(90, 90, 5));
  EXPECT_EQ(raster.CountColor(kRed), 20 * 30);
  EXPECT_EQ(raster.color(20, 10), kRed);
  EXPECT_EQ(raster.CountColor(kBlue), 16);
  EXPECT_EQ(raster.color(10, 10), kBlue);
  EXPECT_EQ(raster.CountColor(kBlack), 25);
}

TEST(Canvas, AKeptCanvasDrawsLikeOneOnThePage) { EXPECT_EQ(Draw(AsVisual(kNested)).pixels(), Draw(kNested).pixels()); }

TEST(Canvas, FadesAsAWhole) {
  const std::string children =
      FilledSquare(0, 0, 20, "#FF0000") + "<Canvas>" + FilledSquare(10, 10, 20, "#0000FF") + "</Canvas>";
  // Three ways to the same half alpha: a constant, a gradient mask and a solid colour mask. The
  // same expectations must hold for all of them.
  const std::string starts[] = {
      "<Canvas Opacity='0.5'>", "<Canvas>" + HalfMask("Canvas"),
      "<Canvas><Canvas.OpacityMask><SolidColorBrush Color='#80000000'/></Canvas.OpacityMask>"};
  for (const std::string& start : starts) {
    SCOPED_TRACE(start);
    const PageRaster raster = Draw(start + children + "</Canvas>" + FilledSquare(50, 50, 5));
    EXPECT_THAT(raster.color(5, 5), IsAbout(0xFF8080u));
    // Blue covers red here before the fade, so only blue and paper mix. Fading the children one by
    // one would let red through, at about 0x8040C0.
    EXPECT_THAT(raster.color(15, 15), IsAbout(0x8080FFu));
    EXPECT_EQ(raster.color(52, 52), kBlack);
  }
}

// The second child takes the first one's place where they overlap, as if it were drawn alone.
TEST(Canvas, InsideAMaskItsChildrenKnockEachOtherOut) {
  const std::string visual = "<VisualBrush.Visual><Canvas>" + FilledSquare(0, 0, 20) +
                             FilledSquare(10, 10, 20, "#80000000") + "</Canvas></VisualBrush.Visual>";
  const PageRaster raster = Draw("<Path Fill='#000000' Data='" + Square(0, 0, 100) + "'><Path.OpacityMask>" +
                                 VisualBrush("", visual) + "</Path.OpacityMask></Path>");
  EXPECT_EQ(raster.color(5, 5), kBlack);
  // The half black child replaces the opaque one in the mask, leaving alpha 0.5. Ordinary
  // compositing would keep alpha 1 and give black.
  EXPECT_THAT(raster.color(15, 15), IsAbout(0x808080u));
  EXPECT_THAT(raster.color(25, 25), IsAbout(0x808080u));
}

TEST(Canvas, NestedMasksMultiplyAndEndWithTheirElements) {
  const auto masked = [](int x) {
    return "<Path Fill='#000000' Data='" + Square(x, 0, 10) + "'>" + HalfMask("Path") + "</Path>";
  };
  const PageRaster raster = Draw("<Canvas>" + HalfMask("Canvas") + masked(0) + FilledSquare(20, 0, 10) + "<Canvas>" +
                                 masked(40) + FilledSquare(60, 0, 10) + "</Canvas></Canvas>" + FilledSquare(80, 0, 10));
  // Two nested half masks leave a quarter of the black: 255 * 0.75 is 0xBF. The plain squares at
  // 20 and 60 get only the outer mask, which shows that a path's own mask ended with it. The last
  // square is outside both canvases.
  const uint32_t expected[] = {0xBFBFBF, 0x808080, 0xBFBFBF, 0x808080, kBlack};
  for (int i = 0; i < 5; ++i) EXPECT_THAT(raster.color(20 * i + 5, 5), IsAbout(expected[i])) << i;
}

TEST(Canvas, ClippedOutItDropsItsChildren) {
  // The clip starts at x = 200 on a page 100 wide, so nothing is visible. The inner canvas must be
  // dropped too, and its closing tag must not end the skipping early.
  const PageRaster raster = Draw("<Canvas Clip='" + Square(200, 0, 5) + "'><Canvas>" + FilledSquare(0, 0, 50) +
                                 "</Canvas></Canvas>" + FilledSquare(0, 0, 5));
  EXPECT_EQ(raster.CountInked(), 25);
}

TEST(Canvas, WithoutTransparencyOnlyOpaqueContentIsAllowed) {
  EXPECT_EQ(RasterOf(RenderMarkup(kNested, 100, 100, kOpaquePage)).pixels(), Draw(kNested).pixels());
  // The canvas is empty and the paths have no data, so the refusal has to come from the markup
  // itself and not from anything painted.
  for (const char* body : {"<Canvas Opacity='0'/>", "<Path Opacity='0.3'/>",
                           "<Path><Path.Fill><SolidColorBrush Color='#000000' Opacity='0.5'/></Path.Fill></Path>"}) {
    EXPECT_THAT(FailureOf(RenderMarkup(body, 100, 100, kOpaquePage)), HasSubstr("(46) Warning: non-opaque")) << body;
  }
}

TEST(Canvas, AFailureInsideLeavesNothingOpenForTheNextPage) {
  XpsBuilder xps;
  // Every level opens a transform, a clip, a fade and a mask, and the bad path data comes with 20
  // levels still open.
  const std::string open = "<Canvas Opacity='0.5' RenderTransform='2,0,0,2,0,0' Clip='" + Square(0, 0, 9) + "'>";
  xps.AddPage(
      Repeated(open + HalfMask("Canvas"), 20) + FilledSquare(0, 0, 5) + "<Path Data='?'/>" + Repeated("</Canvas>", 20),
      100, 100);
  xps.AddPage(kNested, 100, 100);
  TestPool pool;
  TestXpsJob job(pool, xps.Build());
  // One job renders both pages, four times over, so state left open by the failure would alter
  // page 1 or pile up from round to round.
  for (int round = 0; round < 4; ++round) {
    EXPECT_THAT(FailureOf(job.Render({.pageIndex = 0, .dpi = 96})), testing::Not(HasSubstr("PDIR")));
    EXPECT_EQ(RasterOf(job.Render({.pageIndex = 1, .dpi = 96})).pixels(), Draw(kNested).pixels());
  }
}

TEST(Canvas, NestingAndRepetitionAreBounded) {
  const auto nested = [](int depth) {
    return Repeated("<Canvas>", depth) + FilledSquare(0, 0, 2) + Repeated("</Canvas>", depth);
  };
  EXPECT_EQ(Draw(nested(500)).CountInked(), 4);
  EXPECT_EQ(Draw(VisualChain(16, 1)).CountInked(), 4);
  // The depth that passes directly on the page is too deep inside a visual.
  EXPECT_THAT(FailureOf(RenderMarkup(AsVisual(nested(500)))), HasSubstr("nested too deeply"));
  EXPECT_THAT(FailureOf(RenderMarkup(VisualChain(5000, 1))), HasSubstr("nested too deeply"));
  // Twelve levels are fewer than the 16 that pass above, so depth is not the obstacle. Ten uses at
  // each would mean 10^12 squares, and the page must fail instead of trying to draw them.
  EXPECT_FALSE(RenderMarkup(VisualChain(12, 10)).ok());
}

TEST(PageInterpreter, LackOfMemoryFailsThePageOrChangesNothing) {
  XpsBuilder xps;
  xps.AddResource("/f.ttf", kFontContentType, TestFont().Build());
  const std::string text = "FontUri='/f.ttf' FontRenderingEmSize='20' OriginX='50' OriginY='70' UnicodeString='AB'";
  xps.AddPage(
      "<FixedPage.Resources><ResourceDictionary><PathGeometry x:Key='g' Figures='M 5,60 A 9,9 0 1 1 30,90 Z'/>"
      "</ResourceDictionary></FixedPage.Resources>" +
          AsVisual(kNested) +
          "<Path Data='{StaticResource g}' Fill='#0000FF' Stroke='#FF0000' StrokeDashArray='3 1' Opacity='0.5'/>"
          "<Glyphs Fill='#000000' Clip='M 50,50 L 70,75 50,75 Z' " +
          text +
          "/>"
          "<Canvas Opacity='0.9'><Glyphs Fill='#80FF0000' StyleSimulations='BoldSimulation' " +
          text + "/></Canvas>",
      100, 100);
  const std::string package = xps.Build();
  const PageRaster expected = RasterOf(RenderXps(xps));
  // Refuses a different allocation in each round, with a new pool, until a round ends without a
  // refusal because n lies beyond the last request. The check comes before the break, so that
  // final round is compared as well. A refused request may fail the page, but a page reported as
  // good must match the expected pixels exactly.
  for (uint64_t n = 0;; ++n) {
    TestPool pool;
    pool.FailOnce(n);
    const RenderedPage page = TestXpsJob(pool, package).Render({.dpi = 96});
    ASSERT_TRUE(!page.ok() || page.raster.pixels() == expected.pixels()) << pool.lastRefusal();
    if (!pool.refusedAny()) break;
  }
}

}  // namespace
}  // namespace inkcount
