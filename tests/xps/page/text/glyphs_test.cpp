// At an em size of 40 the test font's A is a square of 20 pixels with an advance of 24, and its B a bar of 8 by 32 with
// an advance of 12.

#include "tests/support/test_fonts.h"
#include "tests/xps/page/markup_fixture.h"

namespace inkcount {
namespace {

using testing::HasSubstr;

// The caller's attributes come first, and each of the four defaults is added only where its name
// does not already occur among them, so a test states just what it cares about. An empty fill
// writes no Fill attribute, which leaves room for a Glyphs.Fill element in the content.
std::string Glyphs(const std::string& attributes, const std::string& fill = "#000000",
                   const std::string& content = "") {
  std::string markup = "<Glyphs " + attributes;
  for (const char* fallback : {"FontUri='/f.ttf'", "FontRenderingEmSize='40'", "OriginX='10'", "OriginY='50'"}) {
    const std::string name(fallback, std::string_view(fallback).find('='));
    if (attributes.find(name) == std::string::npos) markup += std::string(" ") + fallback;
  }
  return markup + (fill.empty() ? "" : " Fill='" + fill + "'") + ">" + content + "</Glyphs>";
}

// The font goes to /f.ttf, the FontUri that Glyphs falls back to, so the two must change together.
// The builder is returned before rendering, and tests may still add fonts or a job ticket to it.
XpsBuilder WithFont(const std::string& body, const std::string& font = TestFont().Build(),
                    const char* pageAttributes = "") {
  XpsBuilder xps;
  xps.AddResource("/f.ttf", kFontContentType, font).AddPage(body, 100, 100, pageAttributes);
  return xps;
}

PageRaster DrawText(const std::string& body) { return RasterOf(RenderXps(WithFont(body))); }

// A brush that is black all over but is no solid colour.
const std::string kBlackGradient =
    "<Glyphs.Fill><LinearGradientBrush MappingMode='Absolute' StartPoint='0,0' EndPoint='100,0'>"
    "<LinearGradientBrush.GradientStops><GradientStop Color='#000000' Offset='0'/><GradientStop Color='#000000' "
    "Offset='1'/></LinearGradientBrush.GradientStops></LinearGradientBrush></Glyphs.Fill>";

TEST(Glyphs, StandOnTheBaselineAndCarryTheTextTag) {
  const PageRaster raster = DrawText(Glyphs("UnicodeString='A B'", "#FF0000") + FilledSquare(0, 90, 5));
  EXPECT_EQ(raster.CountColor(kRed), 400 + 256);
  EXPECT_EQ(raster.CountInked(PixelTag::kText), 400 + 256);
  EXPECT_EQ(raster.CountInked(PixelTag::kGraphics), 25);
}

TEST(Glyphs, ArePlacedByAdvancesOffsetsAndDirection) {
  // Boxes are left, top, right and bottom, with the last pixel included. For AB the A fills
  // columns 10 to 29, the pen moves by 24 to 34 and B ends at 41; rows run from 50 - 32 = 18 to
  // 49. Numbers in Indices are hundredths of the em: 100 moves the pen by 40, and ',,25,50' shifts
  // A by 10 to the right and 20 up. At BidiLevel 1 the text runs left from its origin: A begins at
  // 90 - 24 = 66, and an offset of 25 takes it left to 56.
  const std::pair<const char*, PixelBox> cases[] = {
      {"UnicodeString='AB'", {10, 18, 41, 49}},
      {"UnicodeString='A' OriginX='10.4' OriginY='50.5'", {10, 31, 29, 50}},
      {"UnicodeString='AB' Indices=',100'", {10, 18, 57, 49}},
      {"Indices='2;1'", {10, 18, 41, 49}},
      {"UnicodeString='A' Indices=',,25,50'", {20, 10, 39, 29}},
      {"UnicodeString='&#x1F600;B' Indices='(2:1)1'", {10, 18, 41, 49}},
      {"UnicodeString='AB' BidiLevel='1' OriginX='90'", {54, 18, 85, 49}},
      {"UnicodeString='AB' BidiLevel='2'", {10, 18, 41, 49}},
      {"UnicodeString='A' BidiLevel='1' OriginX='90' Indices=',,25'", {56, 30, 75, 49}},
      // Turned to the left, with the top of the em at the pen and the middle of the advance on the baseline.
      {"UnicodeString='B' IsSideways='true'", {10, 48, 41, 55}},
      {"UnicodeString='B' IsSideways='true' StyleSimulations='ItalicSimulation'", {7, 48, 41, 55}},
      {"UnicodeString='AA' IsSideways='true'", {22, 42, 81, 61}},
      {"UnicodeString='B' RenderTransform='0,1,-1,0,100,0'", {50, 10, 81, 17}},
      {"UnicodeString='B' RenderTransform='2,0,0,1,0,0'", {20, 18, 35, 49}},
      {"UnicodeString='B' StyleSimulations='ItalicSimulation'", {10, 18, 28, 49}},
      {"UnicodeString='A' FontRenderingEmSize='4000'", {10, 0, 99, 49}},
  };
  // Glyph 1 is the square and glyph 2 the bar, so '2;1' puts the bar on columns 10 to 17 and the
  // square on 22 to 41. The box is that of AB although the order is reversed.
  for (const auto& [attributes, box] : cases) EXPECT_EQ(InkBox(DrawText(Glyphs(attributes))), box) << attributes;
}

TEST(Glyphs, BoldSimulationThickensAndSpacesOut) {
  // At an em of 100 B is 20 by 80 with an advance of 30. Bold adds 2 to all three: the second bar
  // starts at 10 + 32 = 42 and ends at 63, and the top rises from row 10 to 8.
  const std::string run = "UnicodeString='BB' FontRenderingEmSize='100' OriginY='90' StyleSimulations=";
  EXPECT_EQ(InkBox(DrawText(Glyphs(run + "'None'"))), (PixelBox{10, 10, 59, 89}));
  EXPECT_EQ(InkBox(DrawText(Glyphs(run + "'BoldSimulation'"))), (PixelBox{10, 8, 63, 89}));
  EXPECT_NEAR(DrawText(Glyphs(run + "'BoldItalicSimulation'")).CountInked(), 2 * 22 * 82, 150);
}

TEST(Glyphs, EveryRouteGivesTheSamePixelsAndTags) {
  const std::string font = ReadFontFile(kTrueTypeFontPath);
  for (const char* extra : {"", "Clip='M 12.3,31.7 H 70.6 V 47.2 H 12.3 Z'", "Clip='M 0,40 A 40,15 0 1 1 0,41 Z'",
                            "OriginX='-9' OriginY='12'", "FontRenderingEmSize='2000' OriginX='-250'"}) {
    const std::string run = std::string("UnicodeString='Hag8W' Indices=',30;,30' ") + extra;
    const PageRaster direct = RasterOf(RenderXps(WithFont(Glyphs(run), font)));
    // Without this floor, blank pages would agree with each other and pass.
    EXPECT_GT(direct.CountInked(PixelTag::kText), 100) << extra;
    EXPECT_TRUE(RasterOf(RenderXps(WithFont(Glyphs(run, "", kBlackGradient), font))).pixels() == direct.pixels())
        << extra;
    EXPECT_TRUE(RasterOf(RenderXps(WithFont(Glyphs(run), font, kOpaquePage))).pixels() == direct.pixels()) << extra;
    EXPECT_TRUE(RasterOf(RenderXps(WithFont(Glyphs(run, "", kBlackGradient), font, kOpaquePage))).pixels() ==
                direct.pixels())
        << extra;
  }
}

TEST(Glyphs, OverlappingGlyphsFadeAsOne) {
  // An advance of 25 hundredths is 10 pixels, so the squares cover columns 10 to 29 and 20 to 39
  // and share 20 to 29.
  const std::string run = "UnicodeString='AA' Indices=',25' ";
  const std::pair<std::string, uint32_t> cases[] = {
      {Glyphs(run + "Opacity='0.5'"), 0x808080},
      {Glyphs(run, "#80000000"), 0x808080},
      {Glyphs(run, "#000000", HalfMask("Glyphs")), 0x808080},
      {"<Canvas>" + HalfMask("Canvas") + Glyphs(run) + "</Canvas>", 0x808080},
      {"<Canvas>" + HalfMask("Canvas") + Glyphs(run, "#000000", HalfMask("Glyphs")) + "</Canvas>", 0xBFBFBF},
  };
  for (const auto& [body, gray] : cases) {
    const PageRaster raster = DrawText(body + FilledSquare(0, 0, 5));
    // Columns 15 and 35 lie in one square, 25 in both. Black at half strength on white gives 0x80;
    // fading the glyphs one by one would leave about 0x40 at 25. Two nested half masks keep a
    // quarter of the black, 0xBF.
    for (const int x : {15, 25, 35}) EXPECT_THAT(raster.color(x, 40), IsAbout(gray)) << body;
    EXPECT_EQ(raster.color(2, 2), kBlack) << body;
  }
}

TEST(Glyphs, ABrushMayDrawTextInTheMiddleOfARun) {
  // At an em of 200 the inner A is 100 by 100 and fills the whole viewport. The outer glyphs then
  // come out solid black, provided that drawing the inner run leaves the outer one undisturbed.
  const std::string brush =
      "<Glyphs.Fill><VisualBrush Viewbox='0,0,100,100' Viewport='0,0,100,100' ViewboxUnits='Absolute' "
      "ViewportUnits='Absolute'><VisualBrush.Visual>" +
      Glyphs("UnicodeString='A' FontRenderingEmSize='200' OriginX='0' OriginY='100'") +
      "</VisualBrush.Visual></VisualBrush></Glyphs.Fill>";
  for (const char* page : {"", kOpaquePage}) {
    const XpsBuilder xps = WithFont(Glyphs("UnicodeString='AB'", "", brush), TestFont().Build(), page);
    EXPECT_EQ(RasterOf(RenderXps(xps)).CountColor(kBlack), 400 + 256) << page;
  }
}

TEST(Glyphs, ComeFromCollectionsAndObfuscatedPartsByTheirUriAlone) {
  const TestFont swapped = {.characters = {{'A', 2}}};
  // The first run uses /f.ttf under the same DeviceFontName and adds no ink. If fonts were told
  // apart by that name, the second run would get /f.ttf too and draw the square of 400, where the
  // swapped font maps 'A' to the bar of 256.
  const auto inkOf = [&](const std::string& uri) {
    XpsBuilder xps = WithFont(Glyphs("Indices='3' DeviceFontName='same'") +
                              Glyphs("UnicodeString='A' DeviceFontName='same' FontUri='" + uri + "'"));
    xps.AddResource("/both.ttc", kFontContentType, MakeFontCollection({TestFont(), swapped}));
    xps.AddResource(kObfuscatedFontName, kObfuscatedFontContentType, ObfuscateFont(swapped.Build()));
    return RasterOf(RenderXps(xps)).CountInked();
  };
  EXPECT_EQ(inkOf("/both.ttc"), 400);
  EXPECT_EQ(inkOf("/both.ttc#1"), 256);
  EXPECT_EQ(inkOf(kObfuscatedFontName), 256);
}

TEST(Glyphs, CffOutlinesLookTheSameAsBitmapsAndAsPaths) {
  const std::string font = ReadFontFile(kCffFontPath);
  // Doubling the em gives four times the ink, so dividing by its square makes the two sizes
  // comparable.
  const auto inkPerSquareEm = [&](int size) {
    XpsBuilder xps;
    const std::string em = std::to_string(size);
    xps.AddResource("/f.ttf", kFontContentType, font)
        .AddPage(Glyphs("UnicodeString='8' FontRenderingEmSize='" + em + "' OriginY='1400'"), 1000, 1500);
    return static_cast<double>(RasterOf(RenderXps(xps)).CountInked(PixelTag::kText)) / (size * size);
  };
  EXPECT_GT(inkPerSquareEm(900), 0.1);
  EXPECT_NEAR(inkPerSquareEm(1800), inkPerSquareEm(900), 0.002);
}

TEST(Glyphs, TheTicketCanMakeAllTextBlack) {
  XpsBuilder xps = WithFont(Glyphs("UnicodeString='A'", "#FF0000"));
  xps.SetJobTicket(TicketFeature("kit:PagePrintAllTextAsBlack", "On"));
  EXPECT_EQ(RasterOf(RenderXps(xps)).CountColor(kBlack), 400);
}

TEST(Glyphs, SomeRunsDrawNothingAndSomeFailThePage) {
  for (const std::string& body :
       {Glyphs("UnicodeString='A' FontRenderingEmSize='0'"), Glyphs("UnicodeString='{A'", ""),
        Glyphs("UnicodeString='A' RenderTransform='0,0,0,0,0,0'"), Glyphs("UnicodeString='A' OriginX='1e30'"),
        Glyphs("UnicodeString='A' FontRenderingEmSize='1e300'")}) {
    EXPECT_EQ(DrawText(body).CountInked(), 0) << body;
  }
  // The last body is written out by hand, since Glyphs would supply the em size and origin that it
  // has to lack.
  const std::pair<std::string, const char*> failures[] = {
      {Glyphs("UnicodeString='{}'"), "(42:"},
      {Glyphs("Indices='(0:1)1'"), "Glyph XPSResolveCharacterStrings"},
      {Glyphs("UnicodeString='A' FontUri='/other.ttf'"), "missing required resource relationship"},
      {"<Glyphs FontUri='/f.ttf' UnicodeString='A'/>", "(16:"},
  };
  for (const auto& [body, message] : failures)
    EXPECT_THAT(FailureOf(RenderXps(WithFont(body))), HasSubstr(message)) << body;
}

}  // namespace
}  // namespace inkcount
