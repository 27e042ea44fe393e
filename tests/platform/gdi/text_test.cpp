/*
 * Draws strings through the text records of a metafile and checks where their ink falls and in
 * what colours. Write selects a font, sets defaults and plays a scene on the page; the tests then
 * compare whole pages with each other, count pixels, or measure the ink with InkBox.
 */
#include "tests/platform/gdi/scene.h"
#include "xpsrip/base/box.h"

namespace inkcount {
namespace {

using B = EmfBuilder;

constexpr uint32_t kOpaque = 2, kClipped = 4, kGlyphIndex = 0x10, kNoRect = 0x100, kSmallChars = 0x200,
                   kPaired = 0x2000;
constexpr uint32_t kUpdatesPosition = 1, kRight = 2, kCenter = 6, kBottom = 8, kBaseline = 24;

// The defaults come before draw, so that a record which draw adds replaces them. Background mode 1
// is transparent; mode 2 would fill the cells as well.
PageRaster Write(const std::function<void(B&)>& draw, const EmfFont& font = {}) {
  return Play([&](B& b) { draw(b.Font(font).Add(EMR_SETBKMODE, {1}).Add(EMR_SETTEXTALIGN, {kBaseline})); });
}

// Both corners of the box are inclusive: a lone pixel at 3, 4 gives {3, 4, 3, 4}. A blank page
// leaves the box as constructed.
PixelBox InkBox(const PageRaster& page) {
  PixelBox box;
  for (int32_t y = 0; y < page.height(); ++y) {
    for (int32_t x = 0; x < page.width(); ++x) {
      if (page.color(x, y) != kWhite) box = box.Union({x, y, x, y});
    }
  }
  return box;
}

TEST(MetafileText, EveryWayToWriteAStringGivesTheSamePixels) {
  // In this character set the byte 0xC6 is Ж, which the records with 8-bit strings rely on.
  const EmfFont cyrillic = {.charset = 204};
  const PageRaster expected = Write([](B& b) { b.Text(5, 30, u"HЖ", {15, 15}); });
  ASSERT_GT(expected.CountInked(PixelTag::kText), 150);
  const EmfWords wide = EmfWords::FromText(u"HЖ"), narrow = EmfWords::FromBytes({'H', 0xC6});
  // String offsets count from the start of the record: 8 bytes of type and size, 16 of bounds and
  // these 24 words make 120, and the second string starts a word later. Its x of 20 is 5 plus the
  // advance of 15.
  const EmfWords twoStrings = {1, 0, 0, 2, 5, 30, 1, 120, 0, 0, 0, 0, 0, 0, 20, 30, 1, 124, 0, 0, 0, 0, 0, 0};
  const std::function<void(B&)> ways[] = {
      [&](B& b) {
        b.Draw(EMR_EXTTEXTOUTA, EmfWords{1, 0, 0, 5, 30, 2, 76, 0, 0, 0, 0, 0, 80} + narrow + EmfWords{15, 15});
      },
      [&](B& b) {
        b.Draw(EMR_EXTTEXTOUTW, EmfWords{1, 0, 0, 5, 30, 2, 60, kNoRect, 64} + wide + EmfWords{15, 15});
      },
      [&](B& b) {
        b.Draw(EMR_POLYTEXTOUTW, twoStrings + EmfWords{u'H', u'Ж'});
      },
      [&](B& b) {
        b.Draw(EMR_POLYTEXTOUTA, twoStrings + EmfWords{'H', 0xC6});
      },
      [](B& b) {
        b.Add(EMR_SMALLTEXTOUT, {5, 30, 1, kNoRect | kSmallChars, 1, 0, 0, 'H'})
            .Add(EMR_SMALLTEXTOUT, {20, 30, 1, 0, 1, 0, 0, 0, 0, 0, 0, u'Ж'});
      },
      [](B& b) { b.Text(5, 30, u"\x2B", {}, kGlyphIndex).Text(20, 30, u"Ж"); },
      [](B& b) {
        // In this mode the position 0, 0 in the text records doesn't count: H starts at 5, and its
        // advance of 15 takes the current position to 20 for the second letter.
        b.Add(EMR_SETTEXTALIGN, {kBaseline | kUpdatesPosition})
            .Add(EMR_MOVETOEX, {5, 30})
            .Text(0, 0, u"H", {15})
            .Text(0, 0, u"Ж");
      },
      [](B& b) {
        b.Add(EMR_SETTEXTALIGN, {kBaseline | kRight}).Text(35, 30, u"HЖ", {15, 15});
      },
      [](B& b) {
        b.Add(EMR_SETTEXTALIGN, {kBaseline | kCenter}).Text(20, 30, u"HЖ", {15, 15});
      },
      [](B& b) {
        b.Font({.recordSize = 600}).Text(5, 30, u"HЖ", {15, 15});
      },
      // The compatible mode neither mirrors nor squeezes letters.
      [](B& b) {
        // Two units across make one pixel and y runs upwards, so 10, -30 lands on 5, 30 and an
        // advance of 30 is 15 pixels.
        b.Add(EMR_SETMAPMODE, {8}).Add(EMR_SETWINDOWEXTEX, {2, -1}).Text(10, -30, u"HЖ", {30, 30});
      },
  };
  for (const auto& way : ways) EXPECT_TRUE(Write(way, cyrillic).pixels() == expected.pixels()) << &way - ways;
}

// At an em of 20 the H reaches from 1.6 to 12.8 and is 13.8 high; the cell reaches 18.1 up and 4.2 down.
TEST(MetafileText, Placement) {
  const auto letter = [](uint32_t align) {
    return [align](B& b) { b.Add(EMR_SETTEXTALIGN, {align}).Text(30, 30, u"H"); };
  };
  const struct {
    const char* name;
    std::function<void(B&)> draw;
    EmfFont font;
    PixelBox ink;
  } cases[] = {
      {"baseline", letter(kBaseline), {}, {31, 16, 42, 29}},
      {"top", letter(0), {}, {31, 34, 42, 48}},
      {"bottom", letter(kBottom), {}, {31, 12, 42, 25}},
      {"height of the cell", letter(kBaseline), {.height = 11}, {30, 23, 36, 29}},
      {"escapement", letter(kBaseline), {.escapement = 900}, {16, 17, 29, 28}},
      {"escapement with y upwards",
       [](B& b) {
         b.Add(EMR_SETMAPMODE, {8})
             .Add(EMR_SETWINDOWEXTEX, {1, -1})
             .Add(EMR_SETTEXTALIGN, {kBaseline})
             .Text(30, -30, u"H");
       },
       {.escapement = 900},
       {16, 17, 29, 28}},
      {"underline", [](B& b) { b.Text(30, 30, u" ", {20}); }, {.underline = true}, {30, 31, 49, 31}},
      {"strike-out", [](B& b) { b.Text(30, 30, u" ", {20}); }, {.strikeOut = true}, {30, 25, 49, 25}},
      {"paired advances",
       [](B& b) {
         // Each character has an advance across and one upwards: the space moves H by 0 and 10,
         // from rows 16 to 29 up to rows 6 to 19.
         b.Text(30, 30, u" H", {0, 10, 0, 0}, kPaired);
       },
       {},
       {31, 6, 42, 19}},
      {"clipped",
       [](B& b) {
         b.Text(30, 30, u"H", {}, kClipped, {0, 20, 36, 25});
       },
       {},
       {31, 20, 35, 24}},
      {"opaque rectangle",
       [](B& b) {
         b.Add(EMR_SETBKCOLOR, {9}).Text(0, 0, u"", {}, kOpaque, {1, 2, 5, 9});
       },
       {},
       {1, 2, 4, 8}},
      {"opaque cell",
       [](B& b) { b.Add(EMR_SETBKCOLOR, {9}).Add(EMR_SETBKMODE, {2}).Text(30, 30, u"H", {20}); },
       {},
       {30, 12, 49, 33}},
  };
  for (const auto& c : cases) {
    const PixelBox ink = InkBox(Write(c.draw, c.font));
    EXPECT_EQ(ink, c.ink) << c.name << ": " << ink.x0 << ' ' << ink.y0 << ' ' << ink.x1 << ' ' << ink.y1;
  }
}

TEST(MetafileText, JustificationWidensTheBreaks) {
  // 40 extra units over 2 breaks are 20 for each, so the one space shifts H as far as a start at
  // 30 instead of 10 does.
  const PageRaster justified = Write([](B& b) { b.Add(EMR_SETTEXTJUSTIFICATION, {40, 2}).Text(10, 30, u" H"); });
  EXPECT_GT(justified.CountInked(), 50);
  EXPECT_TRUE(justified.pixels() == Write([](B& b) { b.Text(30, 30, u" H"); }).pixels());
}

TEST(MetafileText, FontsAreAntialiasedAndSubstituted) {
  const auto pixels = [](std::u16string_view text, const EmfFont& font) {
    return Write([&](B& b) { b.Text(5, 30, text); }, font);
  };
  const PageRaster plain = pixels(u"O", {});
  // Inked pixels that aren't black are the blended edges, expected although EmfBuilder::Font asks
  // for no antialiasing.
  EXPECT_GT(plain.CountInked(), plain.CountColor(kBlack) + 20);
  EXPECT_GT(pixels(u"O", {.weight = 700}).CountColor(kBlack), plain.CountColor(kBlack));
  EXPECT_TRUE(pixels(u"O", {.name = u"No Such Face"}).pixels() == plain.pixels());
  EXPECT_TRUE(pixels(u"\xF057", {.charset = 2, .name = u"Symbol"}).pixels() == pixels(u"Ω", {}).pixels());
  EXPECT_FALSE(pixels(u"⇒", {}).pixels() == pixels(u"\xFFFF", {}).pixels()) << "another font has this character";
}

TEST(MetafileText, InAPathIsOnlyOutlines) {
  const PageRaster page =
      Write([](B& b) { b.Add(EMR_BEGINPATH).Text(5, 30, u"H").Add(EMR_ENDPATH).Draw(EMR_FILLPATH); });
  EXPECT_GT(page.CountColor(kRed), 40);
  EXPECT_EQ(page.CountColor(kRed), page.CountInked());
}

TEST(MetafileText, AGlyphMayDwarfThePage) {
  // The em is 5 million times 20, so H begins 8 million pixels to the right of its origin. The
  // page lies 12 million to the right and 30 million above the baseline, inside the left stem.
  EXPECT_EQ(Write([](B& b) { b.Text(-12000000, 30000000, u"H"); }, {.height = -100000000}).CountColor(kBlack), 64 * 64);
}

}  // namespace
}  // namespace inkcount
