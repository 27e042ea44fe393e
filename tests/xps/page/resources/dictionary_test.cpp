/*
 * Draws small pages assembled from markup strings and checks how StaticResource keys are looked
 * up, both in dictionaries written inside a page and in those kept in a part of their own, which a
 * Source attribute names. The helpers nest: Brush entries go into Resources or DictionaryPart, and
 * Use fills a square with the entry of a key. Success is judged by pixels and failure by a
 * fragment of the message. Tests about what lasts between pages render repeatedly through a single
 * TestXpsJob.
 */
#include "tests/support/test_pool.h"
#include "tests/xps/page/markup_fixture.h"

namespace inkcount {
namespace {

using testing::HasSubstr;

constexpr char kDictionaryType[] = "application/vnd.ms-package.xps-resourcedictionary+xml";

std::string Resources(const std::string& owner, const std::string& content, const std::string& attributes = "") {
  return "<" + owner + ".Resources><ResourceDictionary " + attributes + ">" + content + "</ResourceDictionary></" +
         owner + ".Resources>";
}

// This dictionary is the root element of a part, so it has to declare the x prefix that the x:Key
// of its entries relies on.
std::string DictionaryPart(const std::string& content, const std::string& attributes = "") {
  return "<ResourceDictionary xmlns='http://schemas.microsoft.com/xps/2005/06' "
         "xmlns:x='http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key' " +
         attributes + ">" + content + "</ResourceDictionary>";
}

std::string Brush(const std::string& key, const std::string& color) {
  return "<SolidColorBrush x:Key='" + key + "' Color='" + color + "'/>";
}

std::string Use(int x, const std::string& key) { return FilledSquare(x, 0, 10, "{StaticResource " + key + "}"); }

// The square at 0 passes the empty inner dictionary and gets the outer Canvas's blue, while 'b' at
// 10 is found only on the page. The square at 20 follows a closed Canvas and is still blue. The
// one at 30 stands outside both, so it gets the page's 'a', which is red because the first entry
// wins over the green one.
TEST(Resources, TheInnermostScopeAndTheFirstOfEqualKeysWin) {
  const PageRaster raster =
      Draw(Resources("FixedPage", Brush("a", "#FF0000") + Brush("a", "#00FF00") + Brush("b", "#000000")) + "<Canvas>" +
           Resources("Canvas", Brush("a", "#0000FF")) + "<Canvas>" + Resources("Canvas", "") + Use(0, "a") +
           Use(10, "b") + "</Canvas><Canvas/>" + Use(20, "a") + "</Canvas>" + Use(30, "a"));
  const uint32_t expected[] = {kBlue, kBlack, kBlue, kRed};
  // Samples the middle of each 10-unit square: 5, 15, 25 and 35.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(raster.color(10 * i + 5, 5), expected[i]) << i;
}

// The square spans 5 to 15. The geometry's own transform doubles that to 10 to 30 and the path's
// to 20 to 60, so the last inked pixel is 59. Drawing it twice would show a transform that piled
// up on the shared geometry.
TEST(Resources, AResourceMayUseEarlierOnes) {
  const std::string content =
      "<MatrixTransform x:Key='t' Matrix='2,0,0,2,0,0'/>"
      "<PathGeometry x:Key='g' Transform='{StaticResource t}' Figures='" +
      Square(5, 5, 10) + "'/>";
  const std::string use = "<Path Data='{StaticResource g}' Fill='#000000' RenderTransform='{StaticResource t}'/>";
  EXPECT_EQ(InkBox(Draw(Resources("FixedPage", content) + use + use)), (PixelBox{20, 20, 59, 59}));
}

TEST(Resources, MisuseFailsThePage) {
  const std::string geometry = Resources("FixedPage", "<PathGeometry x:Key='g'/>" + Brush("b", "#000000"));
  // The first case uses 'a' after the Canvas that defines it has closed. The key 'b ' keeps its
  // trailing space and so is refused as a key rather than matched to 'b'.
  const std::pair<std::string, const char*> cases[] = {
      {"<Canvas>" + Resources("Canvas", Brush("a", "#000000")) + "</Canvas>" + Use(0, "a"), "No resource keyed by 'a'"},
      {geometry + Use(0, "b "), "Resource reference of the key 'b ' does not meet"},
      {geometry + Use(0, "g"), "(20:Incorrect data type): Resource 'g'"},
      {geometry + "<Path Data='{StaticResource b}'/>", "(20:Incorrect data type): Resource 'b'"},
      {geometry + "<Path RenderTransform='{StaticResource g}'/>", "(20:Incorrect data type): Resource 'g'"},
      {geometry + "<Path OpacityMask='{StaticResource g}'/>", "(20:Incorrect data type): Resource 'g'"},
      {Resources("FixedPage", "<Path/>"), "Required \"Key\" attribute missing"},
      {Resources("FixedPage", "<Path x:Key='1'/>"), "Resource key '1' does not meet"},
      {"<Path x:Key='a'/>", "Resource Keys are not permitted"},
  };
  for (const auto& [body, message] : cases) EXPECT_THAT(FailureOf(RenderMarkup(body)), HasSubstr(message)) << body;
}

TEST(RemoteDictionary, IsParsedOnceForPagesThatShareIt) {
  std::string content = Brush("a", "#FF0000");
  for (int i = 0; i < 500; ++i) content += Brush("unused" + std::to_string(i), "#000000");
  // Both canvases paint the same 10 by 10 square, hence 100 red pixels however often it is drawn.
  const std::string canvas = "<Canvas>" + Resources("Canvas", "", "Source='/r.dict'") + Use(0, "a") + "</Canvas>";
  XpsBuilder xps;
  xps.AddResource("/r.dict", kDictionaryType, DictionaryPart(content)).AddPage(canvas + canvas, 100, 100);
  TestPool pool;
  TestXpsJob job(pool, xps.Build());
  EXPECT_EQ(RasterOf(job.Render({.dpi = 96})).CountColor(kRed), 100);
  const uint64_t allocations = pool.attempts();
  EXPECT_EQ(RasterOf(job.Render({.dpi = 96})).CountColor(kRed), 100);
  // The dictionary has 501 entries, so parsing it again with even one request per entry would
  // reach this bound.
  EXPECT_LT(pool.attempts() - allocations, 500u);
}

TEST(RemoteDictionary, DoesNotLetAnEarlierPageDecideALaterOne) {
  const std::string body = Resources("FixedPage", "", "Source='/r.dict'");
  XpsBuilder xps;
  xps.AddResource("/r.dict", kDictionaryType, DictionaryPart("<Path x:Key='p' Opacity='0.5'/>"));
  xps.AddPage(body, 100, 100).AddPage(body, 100, 100, kOpaquePage);
  TestPool pool;
  TestXpsJob job(pool, xps.Build());
  // Page 1 is refused and page 0 accepted with the same dictionary. Starting with the refusal
  // shows that it does not stick to page 0, and the second round that page 0's success does not
  // let page 1 through.
  for (const int page : {1, 0, 1, 0}) EXPECT_EQ(job.Render({.pageIndex = page, .dpi = 96}).ok(), page == 0);
}

TEST(RemoteDictionary, MisuseFailsThePage) {
  const auto failure = [](const std::string& source, const std::string& children = "") {
    XpsBuilder xps;
    // '/peeks' names a key that the page defines around it, which a remote dictionary cannot see.
    // '/unrelated' differs from '/plain' only in being added by AddPart.
    xps.AddResource("/plain", kDictionaryType, DictionaryPart(""))
        .AddResource("/loop", kDictionaryType, DictionaryPart("", "Source='/loop'"))
        .AddResource("/peeks", kDictionaryType, DictionaryPart("<Path x:Key='p' Fill='{StaticResource outer}'/>"))
        .AddResource("/mistyped", "image/png", DictionaryPart(""))
        .AddPart("/unrelated", kDictionaryType, DictionaryPart(""))
        .AddPage(Resources("FixedPage", Brush("outer", "#000000")) + "<Canvas>" +
                     Resources("Canvas", children, "Source='" + source + "'") + "</Canvas>",
                 100, 100);
    return FailureOf(RenderXps(xps));
  };
  EXPECT_THAT(failure("/plain", Brush("a", "#000000")), HasSubstr("Cannot alter dictionaries"));
  EXPECT_THAT(failure("/loop"), HasSubstr("references other Remote Dictionary"));
  EXPECT_THAT(failure("/peeks"), HasSubstr("No resource keyed by 'outer'"));
  EXPECT_THAT(failure("/mistyped"), HasSubstr("(12:"));
  EXPECT_THAT(failure("/unrelated"), HasSubstr("missing required resource relationship"));
  EXPECT_THAT(failure("/absent"), HasSubstr("Could not open"));
}

}  // namespace
}  // namespace inkcount
