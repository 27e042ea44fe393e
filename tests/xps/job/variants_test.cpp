// Producers have many valid ways to write one document. All of them must give the same page.

#include <algorithm>

#include "tests/support/test_fonts.h"
#include "tests/support/test_pool.h"
#include "tests/xps/page/markup_fixture.h"

namespace inkcount {
namespace {

// Takes the entries as they are, in their order, so that a test can rearrange the archive itself.
PageRaster RenderEntries(const std::vector<ZipEntry>& entries) {
  TestPool pool;
  return RasterOf(TestXpsJob(pool, MakeZip(entries)).Render({.dpi = 96}));
}

TEST(Variants, OfMarkup) {
  const std::string square = FilledSquare(10, 10, 20), other = FilledSquare(50, 50, 20);
  // The parser does not know the namespace urn:later, so the Choice must be passed over and the
  // Fallback used.
  const auto alternatives = [](const std::string& choice, const std::string& fallback) {
    return "<mc:AlternateContent xmlns:v='urn:later'><mc:Choice Requires='v'>" + choice + "</mc:Choice><mc:Fallback>" +
           fallback + "</mc:Fallback></mc:AlternateContent>";
  };
  // Whatever should be passed over holds the other square, so a wrong branch shows up as ink in
  // another place. The scRGB colour tries exponents and signs, and its values are small enough to
  // round to black. The v:Any element is ignorable, but ProcessContent keeps its child.
  const std::string variants[] = {
      "<Canvas RenderTransform='1 , 0 ,0, 1 , 10 , 10'>" + FilledSquare(0, 0, 20) + "</Canvas>",
      FilledSquare(10, 10, 20, "sc#1, 3.035E-05, +0, 1e-7"),
      alternatives(other, alternatives(other, square) + alternatives(other, "")),
      "<Canvas xmlns:v='urn:later' mc:Ignorable='v' mc:ProcessContent='v:*'><v:Any>" + square + "</v:Any></Canvas>",
  };
  // Compares inside EXPECT_TRUE so that a failure prints the markup and not two rasters.
  for (const std::string& markup : variants) EXPECT_TRUE(Draw(markup).pixels() == Draw(square).pixels()) << markup;
}

TEST(Variants, OfPartNames) {
  // The three spellings differ in escaping and in case, of the letters as well as of the hex
  // digits. Each must find the part under each of the others, nine pairs in all.
  const char* spellings[] = {"/caf\u00E9 1.ttf", "/caf%C3%A9%201.ttf", "/CAF%c3%a9%201.TTF"};
  for (const char* inPackage : spellings) {
    for (const std::string inMarkup : spellings) {
      XpsBuilder xps;
      xps.AddResource(inPackage, kFontContentType, TestFont().Build())
          .AddPage(
              "<Glyphs Fill='#000000' FontRenderingEmSize='40' OriginX='10' OriginY='50' UnicodeString='A' "
              "FontUri='" +
                  inMarkup + "'/>",
              100, 100);
      // The glyph covers 20 by 20 pixels, so 400 shows that the font was found.
      EXPECT_EQ(RasterOf(RenderXps(xps)).CountInked(), 400) << inPackage << " " << inMarkup;
    }
  }
}

TEST(Variants, OfThePackage) {
  XpsBuilder xps;
  // The content type carries a parameter and the part is empty; neither may disturb the page.
  xps.AddPage(FilledSquare(10, 10, 20), 100, 100).AddPart("/notes.txt", "text/plain; charset=utf-8", "");
  std::vector<ZipEntry> pieces;
  for (const ZipEntry& entry : xps.Entries()) {
    for (ZipEntry& piece : SplitIntoPieces(entry, 12)) pieces.push_back(std::move(piece));
  }
  // As an archiver would leave them, with piece 10 ahead of piece 2.
  std::sort(pieces.begin(), pieces.end(), [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
  EXPECT_EQ(RenderEntries(pieces).CountInked(), 400);
  // Now each part's later pieces come before its earlier ones. They must be joined by number, not
  // by their place in the archive.
  std::reverse(pieces.begin(), pieces.end());
  EXPECT_EQ(RenderEntries(pieces).CountInked(), 400);
}

TEST(Variants, OfAPageTicket) {
  const std::string gray = TicketFeature("PageOutputColor", "Grayscale");
  // The first ticket says the same as gray with extra detail. The others add a vendor's feature,
  // an unknown option for a feature already set, or a setting that must leave the result alone.
  const std::string tickets[] = {
      "<psf:Feature name='psk:PageOutputColor'><psf:Property name='psf:SelectionType'/>"
      "<psf:Option name='psk:Grayscale' constrained='psk:None'/></psf:Feature>",
      gray + TicketFeature("vendor:Finisher", "vendor:Fold", "<psf:ScoredProperty name='vendor:Folds'/>"),
      gray + TicketFeature("PageOutputColor", "vendor:Vivid"),
      gray + TicketFeature("PageDeviceColorSpaceUsage", "MatchToDefault"),
      gray + TicketFeature("PageScaling", "Custom"),
  };
  const auto render = [](const std::string& ticket) {
    XpsBuilder xps;
    // The square is red, so a lost grayscale setting would change its pixels.
    return RasterOf(RenderXps(xps.AddPage(FilledSquare(10, 10, 20, "#FF0000"), 100, 100).SetPageTicket(ticket)));
  };
  for (const std::string& ticket : tickets) EXPECT_TRUE(render(ticket).pixels() == render(gray).pixels()) << ticket;
}

}  // namespace
}  // namespace inkcount
