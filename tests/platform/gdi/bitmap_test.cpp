/*
 * Plays metafile records that carry bitmaps and checks the pixels they leave on the page. A scene
 * pairs a builder callback with points and their expected colours, and often with a count of inked
 * pixels, where black is ink and white is not. The number beside a bitmap in a transfer is the
 * index of the parameter where its offsets and sizes begin, so it must move when words are added
 * before it.
 */
#include "tests/platform/gdi/scene.h"

namespace inkcount {
namespace {

using B = EmfBuilder;

// Red and green above blue and black.
const EmfDib kQuarters(2, 2, 32, {kBlue, kBlack, kRed, kGreen});

// What follows the source's origin in a transfer between contexts: its transform, background, usage and place.
const EmfWords kSource = {1.f, 0, 0, 1.f, 0, 0, 0, 0, 0, 0, 0, 0};

TEST(MetafileBitmaps, EveryKindOfPixelGivesTheSamePicture) {
  const EmfWords table = {kRed, kGreen, kBlue, kBlack};
  const auto bytes = EmfWords::FromBytes;
  // The bottom row, blue then black, comes first, and a word's low byte comes first, so 0x0302 is
  // index 2 then 3. In the runs of 8, the pair 9, 3 asks for nine pixels where one is left and
  // must stop at the row's end; the literal run 0, 1, 1 is also one too long and ends in a padding
  // byte.
  const std::pair<const char*, EmfDib> kinds[] = {
      {"32", kQuarters},
      {"top row first, with stray fourth bytes", {2, -2, 32, {0x12FF0000, kGreen, kBlue, 0xFF000000}}},
      {"32 with fields", {2, 2, 32, {0x3FF00000, 0, 0x3FF, 0xFFC00}, {0x3FF, 0xFFC00, 0x3FF00000}, 3}},
      {"24", {2, 2, 24, bytes({255, 0, 0, 0, 0, 0, 9, 9, 0, 0, 255, 0, 255, 0})}},
      {"16", {2, 2, 16, {0x001F, Halves(0x7C00, 0x03E0)}}},
      {"16 with fields", {2, 2, 16, {0x001F, Halves(0xF800, 0x07E0)}, {0xF800, 0x07E0, 0x001F}, 3}},
      {"8", {2, 2, 8, {0x0302, 0x0100}, table}},
      {"4", {2, 2, 4, {0x23, 0x01}, table}},
      {"runs of 8", {2, 2, 8, bytes({1, 2, 9, 3, 0, 0, 0, 3, 0, 1, 1, 0, 0, 1}), table, 1}},
      {"runs of 4", {2, 2, 4, bytes({2, 0x23, 0, 0, 0, 3, 0x01, 0x20, 0, 1}), table, 2}},
  };
  for (const auto& kind : kinds) {
    ExpectScenes({{kind.first,
                   [&](B& b) {
                     b.Image({0, 0, 20, 20}, kind.second);
                   },
                   {{9, 9, kRed}, {10, 9, kGreen}, {9, 10, kBlue}, {19, 19, kBlack}},
                   400}});
  }
}

TEST(MetafileBitmaps, Transfers) {
  const EmfDib mask(2, 2, 1, {0x40, 0x80});  // Set for red and black.
  const EmfWords maskPlace = {0, 0, 0, 0, 0, 0, 0};
  ExpectScenes({
      {"one bit",
       [](B& b) {
         b.Image({0, 0, 9, 1}, {9, 1, 1, {0x8040}, {kBlue, kGreen}});
       },
       {{0, 0, kBlue}, {1, 0, kGreen}, {8, 0, kGreen}}},
      {"runs that skip",
       [](B& b) {
         // The skip 0, 2, 2, 1 moves two pixels right and one row up, and the pixels passed over
         // leave the page as it was.
         b.Image({0, 0, 4, 2}, {4, 2, 8, EmfWords::FromBytes({0, 2, 2, 1, 1, 0, 0, 1}), {kBlue}, 1});
       },
       {{2, 0, kBlue}},
       1},
      {"bits cut short",
       [](B& b) {
         b.Image({0, 0, 9, 9}, {2, 2, 32, {0, 0, 0}});
       },
       {},
       0},
      {"mirrored",
       [](B& b) {
         b.Image({20, 20, 0, 0}, kQuarters);
       },
       {{0, 0, kBlack}, {19, 19, kRed}},
       400},
      {"a part counts from the bottom",
       [](B& b) {
         b.Draw(EMR_STRETCHDIBITS, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, B::kSourceCopy, 4, 4}, {{6, kQuarters}});
       },
       {{0, 0, kBlue}},
       16},
      {"palette indices",
       [](B& b) {
         b.Use(EMR_CREATEPALETTE, {Halves(0x300, 2), 0, ColorRefOf(kBlue)})
             .Draw(EMR_STRETCHDIBITS, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, B::kSourceCopy, 4, 4},
                   {{6, {1, 1, 8, {0}, {1}}}});
       },
       {{0, 0, kBlue}}},
      {"a strip of rows",
       [](B& b) {
         // The bitmap is four rows high but supplies two, starting at row 2 from the bottom, so
         // they are its top rows and land at y 5 and 6.
         b.Draw(EMR_SETDIBITSTODEVICE, {5, 5, 0, 0, 2, 4, 0, 0, 0, 0, 0, 2, 2}, {{6, {2, 4, 32, kQuarters.bits}}});
       },
       {{5, 5, kRed}, {6, 6, kBlack}},
       4},
      {"unstretched, from the top",
       [](B& b) {
         b.Draw(EMR_BITBLT, EmfWords{5, 5, 9, 9, B::kSourceCopy, 1, 0} + kSource, {{15, kQuarters}});
       },
       {{5, 5, kGreen}},
       2},
      {"transparent colour",
       [](B& b) {
         b.Draw(EMR_TRANSPARENTBLT, EmfWords{0, 0, 4, 4, ColorRefOf(kBlue), 0, 0} + kSource + EmfWords{2, 2},
                {{15, kQuarters}});
       },
       {{0, 3, kWhite}},
       12},
      {"constant alpha",
       [](B& b) {
         b.Draw(EMR_ALPHABLEND, EmfWords{0, 0, 2, 2, 0x00330000, 0, 0} + kSource + EmfWords{2, 2}, {{15, kQuarters}});
       },
       {{0, 0, 0xFFCCCC}},
       4},
      {"alpha of each pixel",
       [](B& b) {
         // Colours are already multiplied by alpha: green gives 0x33 + 255 * 4 / 5 = 255. In the
         // last pixel red adds up to 0xFF + 0xEF and must stop at 0xFF.
         b.Draw(EMR_ALPHABLEND, EmfWords{0, 0, 3, 1, 0x01FF0000, 0, 0} + kSource + EmfWords{3, 1},
                {{15, {3, 1, 32, {0x33003300, 0, 0x10FF0000}}}});
       },
       {{0, 0, 0xCCFFCC}, {2, 0, 0xFFEFEF}},
       2},
      {"a mask chooses the operation",
       [&](B& b) {
         // The byte 0xCC copies the source where the mask is set, and 0xF0 paints the brush where
         // it is clear.
         b.Brush(0x808080).Draw(EMR_MASKBLT, EmfWords{0, 0, 2, 2, 0xF0CC0000, 0, 0} + kSource + maskPlace,
                                {{15, kQuarters}, {22, mask}});
       },
       {{0, 0, kRed}, {1, 0, 0x808080}, {1, 1, kBlack}},
       4},
      {"turned, through a mask",
       [&](B& b) {
         // The top left corner goes to (20, 0), the top right to (20, 20) and the bottom left to
         // (0, 0): a quarter turn clockwise.
         b.Draw(EMR_PLGBLT, EmfWords{20, 0, 20, 20, 0, 0, 0, 0, 2, 2} + kSource + maskPlace,
                {{18, kQuarters}, {25, mask}});
       },
       {{15, 5, kRed}, {5, 15, kBlack}},
       200},
  });
}

// With these bits of pattern, source and page, each channel of the result spells the operation's own truth table.
TEST(MetafileBitmaps, AllTernaryOperations) {
  const PageRaster page = Play([](B& b) {
    // The page is covered before the brush takes the pattern's value. Operation 0x5A, pattern xor
    // page, then gives 0xF0 ^ 0xAA = 0x5A.
    b.Brush(0xAAAAAA).Fill(0, 0, 16, 16).Brush(0xF0F0F0);
    for (uint32_t rop = 0; rop < 256; ++rop) {
      b.Draw(EMR_STRETCHBLT, EmfWords{rop % 16, rop / 16, 1, 1, rop << 16, 0, 0} + kSource + EmfWords{1, 1},
             {{15, {1, 1, 32, {0xCCCCCC}}}});
    }
  });
  for (uint32_t rop = 0; rop < 256; ++rop) EXPECT_EQ(page.color(rop % 16, rop / 16), rop * 0x010101);
}

}  // namespace
}  // namespace inkcount
