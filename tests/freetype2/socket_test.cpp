/*
 * Drives the font socket from font bytes to a finished glyph and checks its kind, box, advance and
 * number of inked pixels. Most tests use a small made-up font whose results can be worked out by
 * hand; real TrueType and CFF fonts are used where hinting, caching or lack of memory matters. The
 * helpers follow the order that the socket needs: initialise, open a font, set its size and style,
 * then render. Rendering with a new socket is the reference for one that has been used before. The
 * last tests go below the socket, to the FreeType glue and the Korean code page.
 */
#include "xpsrip/freetype2/socket.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "tests/support/test_fonts.h"
#include "tests/support/test_pool.h"
#include "xpsrip/base/status.h"
#include "xpsrip/freetype2/embolden.h"
#include "xpsrip/freetype2/glyph_image.h"
#include "xpsrip/freetype2/system.h"
#include "xpsrip/freetype2/wansung.h"

namespace inkcount {
namespace {

constexpr FRSGlyphCode kA = FRSGlyphCode::Character('A');

// The y scale is negative because font units grow upwards and device rows downwards, so a glyph
// standing on the baseline has a negative top.
FRSFontSetting Sized(float pixelsPerEm) {
  return {.glyphMatrix = PDIMatrix::Scaling(pixelsPerEm, -pixelsPerEm), .resolution = {600, 600}};
}

FRSFontSetting Bold(FRSFontSetting setting) {
  setting.bold = true;
  return setting;
}

// Plain values copied out of a glyph, which stay valid once the glyph and its pool are gone.
struct Rendering {
  FRSStatus status = FRSStatus::kOk;
  FRSGlyphKind kind = FRSGlyphKind::kEmpty;
  PixelBox box;
  PDIPoint advance;
  int ink = 0;
};

// Each call starts from a new socket, so nothing cached by an earlier rendering can affect the
// result. The first step that fails ends it, with the glyph as the caller made it.
FRSStatus RenderInto(PMPool& pool, const FRSFontData& data, const FRSFontSetting& setting, FRSGlyphCode code,
                     FRSGlyph& glyph) {
  const PoolPtr<FRSSocket> socket = FT2XPSSocketCreate(pool);
  if (!socket) return FRSStatus::kOutOfMemory;
  RETURN_IF_FAILED(socket->Init());
  // Declared after the socket, so that it is destroyed before it.
  PoolPtr<FRSFont> font;
  RETURN_IF_FAILED(socket->OpenFont(data, font));
  RETURN_IF_FAILED(socket->SetFont(*font, setting));
  return socket->RenderGlyph(code, glyph);
}

// Takes the glyph by reference, so a call may render into it within the argument list: the status
// is computed before the body reads the glyph.
Rendering Describe(FRSStatus status, const FRSGlyph& glyph) {
  Rendering result = {status, glyph.kind, glyph.BoxAt(0, 0), glyph.advance};
  // The size is in bytes and the data in words of 32 pixels. Outlines and blanks have no bitmap
  // here and keep an ink of 0.
  for (size_t i = 0; glyph.bitmap && i < glyph.bitmap->size() / 4; ++i)
    result.ink += std::popcount(glyph.bitmap->data[i]);
  return result;
}

Rendering Render(PMPool& pool, const std::string& font, const FRSFontSetting& setting, FRSGlyphCode code) {
  FRSGlyph glyph(pool);
  const FRSStatus status = RenderInto(pool, {AsBytes(font)}, setting, code, glyph);
  return Describe(status, glyph);
}

Rendering Render(const std::string& font, const FRSFontSetting& setting, FRSGlyphCode code = kA) {
  TestPool pool;
  return Render(pool, font, setting, code);
}

TEST(FreeTypeSocket, RendersBitmapsOutlinesAndBlanks) {
  const std::string font = TestFont().Build();
  const Rendering small = Render(font, Sized(100));
  EXPECT_EQ(small.kind, FRSGlyphKind::kBitmap);
  // The glyph is a square of 500 units and advances by 600, so at 100 pixels per em it has 50 by
  // 50 pixels, all inked, and advances by 60.
  EXPECT_EQ(small.box, PixelBox::FromSize(0, -50, 50, 50));
  EXPECT_EQ(small.ink, 2500);
  EXPECT_EQ(small.advance, (PDIPoint{60, 0}));

  const Rendering blank = Render(font, Sized(100), FRSGlyphCode::Character(' '));
  EXPECT_EQ(blank.kind, FRSGlyphKind::kEmpty);
  EXPECT_EQ(blank.advance, (PDIPoint{40, 0}));

  for (const int size : {4000, 200000}) {
    const Rendering large = Render(font, Sized(static_cast<float>(size)));
    EXPECT_EQ(large.kind, FRSGlyphKind::kOutline);
    // The tolerance grows with the size: 2 pixels at 4000 and 100 at 200000.
    EXPECT_NEAR(large.box.width(), size / 2, size / 2000);
    EXPECT_NEAR(large.box.y0, -size / 2, size / 2000);
  }
}

// Bars of two pixels, five apart, up to the last column, at one pixel a unit: every column lands where it belongs,
// whether a row ends with whole words of FreeType's bytes or with one to three bytes more.
TEST(FreeTypeSocket, BitmapColumnsKeepTheirPlaces) {
  for (const int width : {7, 8, 31, 32, 33, 50, 64, 91}) {
    TestFont font;
    font.glyphs[1].contours.clear();
    // A bar is left out if it would reach the last column, which gets a bar of its own. For width
    // 7 that leaves columns 0, 1 and 6.
    for (int x = 0; x + 2 < width; x += 5) font.glyphs[1].contours.push_back({x, 0, x + 2, 10});
    font.glyphs[1].contours.push_back({width - 1, 0, width, 10});
    TestPool pool;
    FRSGlyph glyph(pool);
    ASSERT_EQ(RenderInto(pool, {AsBytes(font.Build())}, Sized(1000), kA, glyph), FRSStatus::kOk);
    ASSERT_EQ(glyph.BoxAt(0, 0), PixelBox::FromSize(0, -10, width, 10));
    for (int y = 0; y < glyph.rows; ++y) {
      const uint32_t* row = glyph.bitmap->data + y * glyph.bitmap->rowWords();
      // Runs on to the end of the row's last word, so that stray bits beyond the glyph's width are
      // found too.
      for (int x = 0; x < 32 * static_cast<int>(glyph.bitmap->rowWords()); ++x) {
        const bool set = row[x / 32] >> (31 - x % 32) & 1;
        // x - x % 5 is where a bar would start, and the last condition repeats the limit under
        // which it was added.
        ASSERT_EQ(set, x == width - 1 || (x < width && x % 5 < 2 && x + 2 - x % 5 < width)) << width << " " << x;
      }
    }
  }
}

TEST(FreeTypeSocket, SizesBelowOnePointAreNotEnlarged) {
  const std::string font = TestFont().Build();
  // Half of 4 pixels per em is a square of 2 by 2.
  EXPECT_EQ(Render(font, Sized(4)).ink, 4);  // Half a point.
  // Even a matrix that flattens everything to a point must succeed with an empty glyph rather than
  // fail.
  for (const float size : {0.4f, 0.001f, 0.0f}) {
    const Rendering speck = Render(font, Sized(size));
    EXPECT_EQ(speck.status, FRSStatus::kOk);
    EXPECT_EQ(speck.kind, FRSGlyphKind::kEmpty);
  }
}

TEST(FreeTypeSocket, TheMatrixAloneDecidesTheShape) {
  FRSFontSetting setting = {.glyphMatrix = PDIMatrix::Scaling(200, -100), .resolution = {600, 600}};
  EXPECT_EQ(Render(TestFont().Build(), setting).box, PixelBox::FromSize(0, -50, 100, 50));
  // Halving the vertical resolution changes nothing, since the matrix already maps to pixels.
  setting = {.glyphMatrix = PDIMatrix::Scaling(100, -100), .resolution = {600, 300}};
  EXPECT_EQ(Render(TestFont().Build(), setting).box, PixelBox::FromSize(0, -50, 50, 50));
}

TEST(FreeTypeSocket, ASidewaysGlyphHangsFromItsVerticalOriginOrElseFromTheAscender) {
  FRSFontSetting setting = Sized(100);
  setting.sideways = true;
  // The quarter turn comes first and the scaling with its flip second; in the other order the
  // glyph would turn the opposite way.
  setting.sidewaysMatrix = PDIMatrix{0, 1, -1, 0}.Then(setting.glyphMatrix);
  TestFont font;
  const Rendering plain = Render(font.Build(), setting);
  // The glyph is centred on its advance: it spans 0 to 50 about the middle at 30, which puts the
  // top at -20. The 30 on the left is an ascender of 80 less the glyph's height of 50.
  EXPECT_EQ(plain.box, PixelBox::FromSize(30, -20, 50, 50));
  EXPECT_EQ(plain.advance, (PDIPoint{100, 0}));

  font.vertical = {.advance = 700, .topBearing = 120};
  const Rendering vertical = Render(font.Build(), setting);
  // The top bearing of 120 units now places the glyph 12 pixels from the origin, and the advance
  // is the font's 700 units instead of a whole em.
  EXPECT_EQ(vertical.box, PixelBox::FromSize(12, -20, 50, 50));
  EXPECT_EQ(vertical.advance, (PDIPoint{70, 0}));
}

TEST(FreeTypeSocket, FindsGlyphsOrFallsBackOnGlyphZero) {
  TestFont font;
  // The ink tells the glyphs apart: 2500 is glyph 1, 1600 is glyph 2 and 100 is glyph 0, which
  // stands in for an index or a character that the font does not have.
  EXPECT_EQ(Render(font.Build(), Sized(100), FRSGlyphCode::Index(2)).ink, 1600);
  EXPECT_EQ(Render(font.Build(), Sized(100), FRSGlyphCode::Index(4)).ink, 100);
  EXPECT_EQ(Render(font.Build(), Sized(100), FRSGlyphCode::Character('Z')).ink, 100);

  font.encoding = 0;  // A symbol font.
  // A symbol font keeps its characters from 0xF000 up, so 'A', 0x41, has to be looked up at 0xF041
  // as well.
  font.characters = {{0xF041, 2}};
  EXPECT_EQ(Render(font.Build(), Sized(100)).ink, 1600);

  font.platform = 7;  // No map that we know.
  // Without a usable map a character is an error, not glyph 0, while indices need no map and still
  // work.
  EXPECT_EQ(Render(font.Build(), Sized(100)).status, FRSStatus::kFailed);
  EXPECT_EQ(Render(font.Build(), Sized(100), FRSGlyphCode::Index(1)).ink, 2500);
}

TEST(FreeTypeSocket, RefusesWhatIsNoSfnt) {
  // Two other font formats, input shorter than the four-byte tag, and a proper start that breaks
  // off within the font.
  for (const std::string& bytes :
       {std::string("%!PS-AdobeFont-1.0"), std::string("wOFF"), std::string("O"), TestFont().Build().substr(0, 100)}) {
    EXPECT_EQ(Render(bytes, Sized(100)).status, FRSStatus::kFailed);
  }
}

// A fiftieth of the em thicker, and as much again through the stretch away from the origin.
TEST(FreeTypeSocket, BoldIsThinAndGrowsAboutTheOrigin) {
  TestFont font;
  font.glyphs[1].contours = {{-250, -250, 250, 250}};
  const Rendering bold = Render(font.Build(), Bold(Sized(200)));
  // At 200 pixels per em the square reaches from -50 to 50. A fiftieth of the em is 4 pixels, 2 on
  // each side, and the stretch adds 2 more on each, hence 54. The advance grows once, from 120 to
  // 124.
  EXPECT_EQ(bold.box, PixelBox::FromSize(-54, -54, 108, 108));
  EXPECT_NEAR(bold.advance.x, 124, 0.01);
}

TEST(FreeTypeSocket, ContoursOfSomeFamiliesAreReorientedBeforeEmboldening) {
  TestFont regular;  // A ring with an island in it, and a bar.
  // Swapping the two x values reverses a contour's direction. Here the hole runs against the ring
  // around it, while the island and the bar run with the ring.
  regular.glyphs[1].contours = {{100, 100, 700, 700}, {600, 200, 200, 600}, {350, 350, 450, 450}, {800, 100, 900, 700}};
  const int expected = Render(regular.Build(), Bold(Sized(200))).ink;

  TestFont irregular = regular;
  // The same shapes, but the hole runs with the ring, and the island and the bar against it, so
  // emboldening by direction would move their edges the wrong way.
  irregular.glyphs[1].contours = {
      {100, 100, 700, 700}, {200, 200, 600, 600}, {450, 350, 350, 450}, {900, 100, 800, 700}};
  // A family that is not singled out keeps its contours as they are, and so gets other ink.
  EXPECT_NE(Render(irregular.Build(), Bold(Sized(200))).ink, expected);
  // The second name begins with a zero byte, so its length has to be given; otherwise the string
  // would be empty.
  for (const std::string& family : {std::string("SimSun-ExtB"), std::string("\0T\0e", 4)}) {
    irregular.family = family;
    EXPECT_EQ(Render(irregular.Build(), Bold(Sized(200))).ink, expected);
  }
}

TEST(FreeTypeSocket, EveryGlyphOfRealFontsGainsInkFromBold) {
  for (const char* path : {kTrueTypeFontPath, kCffFontPath}) {
    const std::string font = ReadFontFile(path);
    for (const char character : std::string("aegBO8%@")) {
      const FRSGlyphCode code = FRSGlyphCode::Character(character);
      const int plain = Render(font, Sized(200), code).ink, bold = Render(font, Bold(Sized(200)), code).ink;
      // The lower bound catches contours that were thinned or left alone, the upper one strokes
      // that grew far too thick. Both need bitmaps, since an outline would count as no ink.
      EXPECT_GT(bold, plain * 1.15) << path << character;
      EXPECT_LT(bold, plain * 1.7) << path << character;
    }
  }
}

TEST(FreeTypeSocket, AGlyphDoesNotDependOnTheSizesSetBefore) {
  for (const char* path : {kTrueTypeFontPath, kCffFontPath}) {
    const std::string bytes = ReadFontFile(path);
    TestPool pool;
    const PoolPtr<FRSSocket> socket = FT2XPSSocketCreate(pool);
    PoolPtr<FRSFont> font;
    ASSERT_EQ(socket->Init(), FRSStatus::kOk);
    ASSERT_EQ(socket->OpenFont({AsBytes(bytes)}, font), FRSStatus::kOk);
    // Three sizes that keep coming back, among more others than a face keeps ready, each also by fractions that round
    // to the same pixels per em or to the next, and some of them emboldened.
    for (int turn = 0; turn < 120; ++turn) {
      const float fraction = 0.2f * static_cast<float>(turn % 5);
      // Odd turns go round 9, 10 and 11 pixels per em, and even turns take even sizes from 12 to
      // 50. Turn 7 asks for 10 and a fraction of 0.4.
      const FRSFontSetting plain = Sized(static_cast<float>(turn % 2 ? 9 + turn % 3 : 12 + turn % 40) + fraction);
      const FRSFontSetting setting = turn % 7 == 3 ? Bold(plain) : plain;
      FRSGlyph glyph(pool);
      // All turns share one face, so whatever an earlier size left behind in it is still there
      // now.
      ASSERT_EQ(socket->SetFont(*font, setting), FRSStatus::kOk);
      const Rendering reused = Describe(socket->RenderGlyph(kA, glyph), glyph), fresh = Render(bytes, setting);
      ASSERT_TRUE(reused.box == fresh.box && reused.ink == fresh.ink) << path << " " << turn;
    }
  }
}

// A blank at a size whose programs have not run yet is not hinted; it must come out as one hinted after them, and the
// glyphs after it as they would without it.
TEST(FreeTypeSocket, ABlankComesOutAlikeBeforeAndAfterTheProgramsOfItsSize) {
  constexpr FRSGlyphCode kSpace = FRSGlyphCode::Character(' ');
  for (const char* path : {kTrueTypeFontPath, kCffFontPath}) {
    const std::string bytes = ReadFontFile(path);
    for (const FRSFontSetting& setting : {Sized(9), Sized(17.3f), Bold(Sized(12)), Sized(400)}) {
      TestPool pool;
      const PoolPtr<FRSSocket> socket = FT2XPSSocketCreate(pool);
      PoolPtr<FRSFont> font;
      ASSERT_EQ(socket->Init(), FRSStatus::kOk);
      ASSERT_EQ(socket->OpenFont({AsBytes(bytes)}, font), FRSStatus::kOk);
      ASSERT_EQ(socket->SetFont(*font, setting), FRSStatus::kOk);
      FRSGlyph first(pool), glyph(pool), again(pool);
      // The order is the test: the blank comes first at a new size, then a glyph that needs
      // hinting, then the blank again.
      const Rendering blank = Describe(socket->RenderGlyph(kSpace, first), first);
      const Rendering after = Describe(socket->RenderGlyph(kA, glyph), glyph);
      const Rendering hinted = Describe(socket->RenderGlyph(kSpace, again), again);
      // Renders the letter with a new socket that has drawn no blank before it.
      const Rendering fresh = Render(bytes, setting);
      EXPECT_EQ(blank.status, FRSStatus::kOk) << path;
      EXPECT_EQ(blank.kind, FRSGlyphKind::kEmpty) << path;
      EXPECT_TRUE(blank.kind == hinted.kind && blank.box == hinted.box && blank.advance == hinted.advance) << path;
      EXPECT_TRUE(after.box == fresh.box && after.ink == fresh.ink && after.advance == fresh.advance) << path;
    }
  }
}

// Glyphs are found blank from the location table: never one that FreeType loads with points, the one blank of the
// made-up font, some of a real TrueType font and none of a CFF font, which has no such table.
TEST(FreeTypeSocket, OnlyAGlyphWithoutPointsIsFoundBlank) {
  FT_Library library = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&library), FT_Err_Ok);
  const struct {
    std::string bytes;
    int leastBlanks, mostBlanks;
  } cases[] = {
      {TestFont().Build(), 1, 1}, {ReadFontFile(kTrueTypeFontPath), 1, 100}, {ReadFontFile(kCffFontPath), 0, 0}};
  for (const auto& [bytes, leastBlanks, mostBlanks] : cases) {
    FT_Face face = nullptr;
    const auto* data = reinterpret_cast<const FT_Byte*>(bytes.data());
    // FreeType reads from this memory without copying it, so the bytes must outlive the face.
    ASSERT_EQ(FT_New_Memory_Face(library, data, static_cast<FT_Long>(bytes.size()), 0, &face), FT_Err_Ok);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 20), FT_Err_Ok);
    int blanks = 0;
    // Goes two past the last glyph. Such an index must not be called blank, or loading it below
    // would fail.
    for (FT_UInt index = 0; index < static_cast<FT_UInt>(face->num_glyphs) + 2; ++index) {
      if (!FT2XPSGlyphHasNoOutline(face, index)) continue;
      ++blanks;
      // Loads the glyph for real, so that FreeType itself confirms that it has no points.
      ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO), FT_Err_Ok) << index;
      EXPECT_EQ(face->glyph->outline.n_points, 0) << index;
    }
    // The index after this one wraps to 0, so a bounds check that adds one first would let it
    // through.
    EXPECT_FALSE(FT2XPSGlyphHasNoOutline(face, UINT32_MAX));
    EXPECT_GE(blanks, leastBlanks);
    EXPECT_LE(blanks, mostBlanks);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

TEST(FreeTypeSocket, LackOfMemoryNeverChangesAGlyph) {
  for (const char* path : {kTrueTypeFontPath, kCffFontPath}) {
    const std::string font = ReadFontFile(path);
    const int expected = Render(font, Sized(23)).ink;
    // Refuses one request a run, first the very first one, then the next, and so on, until a run
    // needs fewer requests than n and nothing is refused.
    for (uint64_t n = 0;; ++n) {
      TestPool pool;
      pool.FailOnce(n);
      const Rendering result = Render(pool, font, Sized(23), kA);
      // Either the failure is reported or the glyph is exactly right. Success with a glyph that
      // was drawn differently, say without its hints, would go unnoticed by a caller.
      ASSERT_TRUE(result.status == FRSStatus::kOutOfMemory || result.ink == expected) << pool.lastRefusal();
      if (!pool.refusedAny()) break;
    }
  }
}

TEST(FreeTypeSystem, ReadsAFaceFromAFileAndEmboldensABitmap) {
  FT_StreamRec stream;
  EXPECT_EQ(FT2XPSStreamOpen(&stream, "/no/such/font"), FT_Err_Cannot_Open_Resource);
  ASSERT_EQ(FT2XPSStreamOpen(&stream, kTrueTypeFontPath), FT_Err_Ok);
  TestPool pool;
  FT2XPSMemory memory(pool);
  FT_Library library;
  ASSERT_EQ(FT_New_Library(memory.record(), &library), FT_Err_Ok);
  // A library made by FT_New_Library has no modules yet, so without this call it could not open
  // any font.
  FT_Add_Default_Modules(library);
  const FT_Open_Args source = {.flags = FT_OPEN_STREAM, .stream = &stream};
  FT_Face face;
  ASSERT_EQ(FT_Open_Face(library, &source, 0, &face), FT_Err_Ok);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 120), FT_Err_Ok);
  ASSERT_EQ(FT_Load_Char(face, 'H', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), FT_Err_Ok);

  // Emboldening changes the slot in place, so its measures are copied first. The copy is shallow:
  // its bitmap still points at the slot's own buffer, and only the numbers are used.
  const FT_GlyphSlotRec before = *face->glyph;
  FT2XPSGlyphSlotEmbolden(face->glyph);
  EXPECT_EQ(face->glyph->bitmap.width, before.bitmap.width + 2);
  EXPECT_EQ(face->glyph->bitmap_top, before.bitmap_top + 2);
  // The advance is in 64ths of a pixel, unlike the bitmap's width and top.
  EXPECT_EQ(face->glyph->advance.x, before.advance.x + 2 * 64);
  // This also closes the face that is still open, and with it the stream, whose cleared descriptor
  // shows that its close function ran.
  FT_Done_Library(library);
  EXPECT_EQ(stream.descriptor.pointer, nullptr);
}

TEST(Wansung, HasTheCodePageWithItsBestFits) {
  // Besides plain and Hangul characters there are best fits, such as 0xFF to the letter 'y', and
  // the private range, whose 188 codes fill rows 0xC9 and 0xFE. Zero means no code: 0x1AC00 must
  // not be cut to 16 bits and taken for 0xAC00.
  const std::pair<char32_t, char32_t> cases[] = {{'A', 'A'},       {0x80, 0x80}, {0xAC00, 0xB0A1}, {0xAC02, 0x8141},
                                                 {0x20A9, 0x5C},   {0xFF, 0x79}, {0xE000, 0xC9A1}, {0xE0BB, 0xFEFE},
                                                 {0xFF01, 0xA3A1}, {0x0E01, 0},  {0xD800, 0},      {0x1AC00, 0}};
  // The cast is needed because a char32_t cannot be written to a narrow stream.
  for (const auto& [unicode, code] : cases) EXPECT_EQ(UnicodeToWansung(unicode), code) << std::hex << uint32_t{unicode};
}

}  // namespace
}  // namespace inkcount
