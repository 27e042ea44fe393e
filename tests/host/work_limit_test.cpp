// Small pages that ask for a great deal of work, each of another kind. Their markup alone is far within the limit.
#include <gmock/gmock.h>

#include "tests/support/render_xps.h"
#include "tests/support/sample_document.h"
#include "tests/support/test_images.h"
#include "tests/support/test_pool.h"

namespace inkcount {
namespace {

constexpr uint64_t kLimit = 20'000'000;

// A count of zero or less gives an empty string.
std::string Times(int count, const std::string& text) {
  std::string all;
  while (count-- > 0) all += text;
  return all;
}

std::string Resources(const std::string& content) {
  return "<FixedPage.Resources><ResourceDictionary>" + content + "</ResourceDictionary></FixedPage.Resources>";
}

std::string Filled(const std::string& brush, const std::string& data = "M 0,0 H 96 V 96 H 0 Z") {
  return "<Path Data='" + data + "' Fill='" + brush + "'/>";
}

// The colours repeat along the line from 0,0 to `end`, so a short line makes many bands: 2,1 is
// about 2.2 units long on a page of 96. Extra stops go between the red one at 0 and the blue one
// at 1.
std::string Gradient(const std::string& end, const std::string& moreStops = "") {
  return Resources(
      "<LinearGradientBrush x:Key='b' MappingMode='Absolute' SpreadMethod='Repeat' StartPoint='0,0' EndPoint='" + end +
      "'><LinearGradientBrush.GradientStops><GradientStop Color='#FF0000' Offset='0'/>" + moreStops +
      "<GradientStop Color='#0000FF' Offset='1'/></LinearGradientBrush.GradientStops></LinearGradientBrush>");
}

TEST(WorkLimit, RefusesThePageAndSparesTheNext) {
  const std::string dot = "M 0,0 h 1 v 1 z", brush = "{StaticResource b}";
  // Makes 4000 lines that each run the full height of the page, so that every row of it meets all
  // of them.
  const std::string zigzag =
      Resources("<PathGeometry x:Key='g' Figures='M 0,0" + Times(2000, " l .02,96 .02,-96") + "'/>");
  std::string stops;
  // Starting at 1000 gives each offset four digits, so that they rise evenly from .1000 to .3999:
  // 3000 stops.
  for (int i = 1000; i < 4000; ++i) stops += "<GradientStop Color='#00FF00' Offset='." + std::to_string(i) + "'/>";
  const std::pair<const char*, std::string> kPages[] = {
      {"opaque fills", Times(600, Filled("#FF0000", "M 0,0 L 96,1 95,96 1,95 Z"))},
      {"translucent fills", Times(100, Filled("#80FF0000"))},
      {"gradient bands", Gradient("2,1") + Times(50, Filled(brush))},
      {"gradient stops", Gradient(".01,0", stops) + Times(2000, Filled(brush, dot))},
      {"edges", zigzag + Times(20, Filled("#000000", "{StaticResource g}"))},
      {"unseen strokes",
       zigzag + Times(400, "<Path Data='{StaticResource g}' Stroke='#000000' RenderTransform='1,0,0,1,-999,0'/>")},
      {"dashes",
       Times(200, "<Path Data='M 0,0 L 96,96' Stroke='#000000' StrokeThickness='.1' StrokeDashArray='1 1'/>")},
      {"tiles", Resources("<Path x:Key='v' Data='" + dot +
                          "' Fill='#000000'/><VisualBrush x:Key='b' Visual='{StaticResource v}'"
                          " Viewbox='0,0,1,1' Viewport='0,0,1,1' TileMode='Tile' ViewboxUnits='Absolute'"
                          " ViewportUnits='Absolute' Transform='.8,.6,-.6,.8,0,0'/>") +
                    Times(10, Filled(brush))},
      {"glyphs", Times(20,
                       "<Glyphs FontUri='/font.ttf' FontRenderingEmSize='90' OriginX='0' OriginY='90' Fill='#000000'"
                       " Indices='" +
                           Times(100, "1,0;") + "1'/>")},
      {"decoding", Times(100, ImageMarkup("/tall.png", "Data='" + dot + "'", "0,0,1,.01"))},
      {"namespaces", "<Canvas xmlns:n='urn:" + std::string(20'000, 'n') + "' mc:Ignorable='n'>" +
                         Times(1000, "<Path n:a=''/>") + "</Canvas>"},
  };
  const XpsBuilder resources = SampleResources().AddResource("/tall.png", "image/png", EncodePNG(MakePhoto(100, 1600)));
  for (const auto& [name, body] : kPages) {
    SCOPED_TRACE(name);
    TestPool pool;
    // Each case has a new pool, and the limit is set before the job is built, so that opening the
    // package is bounded too.
    pool.work().setLimit(kLimit);
    TestXpsJob job(pool, XpsBuilder(resources).AddPage(body, 96, 96).AddPage(Filled("#000000"), 96, 96).Build());
    EXPECT_FALSE(job.Count({.pageIndex = 0}));
    EXPECT_THAT(job.log(), testing::HasSubstr("too much work"));
    // The work may pass the limit before the page is given up, but must stay under twice that, 40
    // million.
    EXPECT_LT(pool.work().spent(), 2 * kLimit);
    // This page shares the pool, so it fails here if the work of the first still counts against
    // it. Its 96 units are an inch, or 600 dots, each way, which makes 360,000 inked.
    EXPECT_EQ(job.Count({.pageIndex = 1}).value_or(PageCounts()).inked, 600u * 600);
  }
}

// Each tile of a turned brush reads every row of the image, but only copies them and samples a few pixels of each. The
// page takes about half of this limit.
TEST(WorkLimit, AllowsALargeImageInManySmallTiles) {
  // The matrix turns without scaling, as the squares of .8 and .6 add up to 1. The tiles keep
  // their 12 units, and the square of 96 holds 64 tiles' worth of area, with more tiles cut at its
  // edges.
  const std::string brush =
      "<ImageBrush ImageSource='/large.png' Viewbox='0,0,400,400' Viewport='0,0,12,12' TileMode='Tile'"
      " ViewboxUnits='Absolute' ViewportUnits='Absolute' Transform='.8,.6,-.6,.8,0,0'/>";
  TestPool pool;
  pool.work().setLimit(3 * kLimit);
  TestXpsJob job(pool,
                 XpsBuilder()
                     .AddResource("/large.png", "image/png", EncodePNG(MakePhoto(400, 400)))
                     .AddPage("<Path Data='M 0,0 H 96 V 96 H 0 Z'><Path.Fill>" + brush + "</Path.Fill></Path>", 96, 96)
                     .Build());
  EXPECT_EQ(job.Count().value_or(PageCounts()).inked, 600u * 600) << job.log();
}

TEST(WorkLimit, StopsADocumentThatIsListedWithoutEnd) {
  std::vector<ZipEntry> entries = XpsBuilder().AddPage("").Entries();
  for (auto& [name, xml] : entries) {
    if (!name.ends_with(".fdseq") && !name.ends_with(".fdoc")) continue;
    // Repeats what stands between the first > and the last < 2000 times more. With one reference
    // in each part, the sequence then lists the document 2001 times and the document its page 2001
    // times, about four million pages in all.
    const size_t begin = xml.find('>') + 1, end = xml.rfind('<');
    xml.insert(end, Times(2000, xml.substr(begin, end - begin)));
  }
  TestPool pool;
  pool.work().setLimit(kLimit);
  TestXpsJob job(pool, MakeZip(entries));
  // Checked ahead of Count, so this bounds the work of opening the job alone.
  EXPECT_LT(pool.work().spent(), 2 * kLimit);
  EXPECT_FALSE(job.Count());
}

}  // namespace
}  // namespace inkcount
