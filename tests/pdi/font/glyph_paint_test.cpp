/*
 * Paints glyphs on a small 1-bit target and compares the whole picture with a reference: the
 * engine's own span fills under the same clip, or the same glyph painted outside a run. The target
 * draws straight into the fixture's buffer, and reading a picture empties that buffer, so the
 * paints within one test do not mix. A clip stays in the context until the test puts an earlier
 * one back.
 */
#include "xpsrip/pdi/font/glyph_paint.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/test_pool.h"
#include "xpsrip/pdi/brush/glyph_fill.h"
#include "xpsrip/pdi/engine.h"

namespace inkcount {
namespace {

// Paints on a real 1-bit target of 64 by 64 pixels.
class GlyphPaint : public testing::Test {
 protected:
  static constexpr int kSize = 64;
  using Picture = std::array<uint32_t, kSize * kSize / 32>;

  GlyphPaint() {
    PDIresolution(context, 600, 600);
    context.device.mode = PDIDeviceMode::kMask;
    EXPECT_EQ(PDIdimensions(context, kSize, kSize, ColorFormat::kK1, {}, bits.data()), PDIError::kOk);
  }

  // Solid, with a blank row above and below and a blank column on either side; `box` is where its ink goes.
  FRSGlyph Block(const PixelBox& box) {
    FRSGlyph glyph(pool);
    // Box ends are inclusive: 28 to 35 is 8 wide, so the bitmap is 10 wide, is placed at 27 and
    // has ink in columns 1 to 8.
    glyph.kind = FRSGlyphKind::kBitmap;
    glyph.xOffset = box.x0 - 1, glyph.yOffset = box.y0 - 1;
    glyph.width = box.width() + 2, glyph.rows = box.height() + 2;
    glyph.bitmap = DLMaskCreate(pool, glyph.width, glyph.rows);
    for (int y = 1; y <= box.height(); ++y) {
      for (int x = 1; x <= box.width(); ++x)
        glyph.bitmap->data[y * glyph.bitmap->rowWords() + x / 32] |= 1u << (31 - x % 32);
    }
    return glyph;
  }

  // Ink up to every edge of its box.
  FRSGlyph Solid(const PixelBox& box) {
    FRSGlyph glyph = Block(box);
    glyph.xOffset = box.x0, glyph.yOffset = box.y0;
    glyph.width = box.width(), glyph.rows = box.height();
    glyph.bitmap = DLMaskCreate(pool, glyph.width, glyph.rows);
    // Sets the spare bits of each row too: a glyph 4 wide leaves at least 28 of them, and only its
    // width keeps them off the page.
    for (uint32_t& word : glyph.bitmap->storage.span()) word = ~0u;
    return glyph;
  }

  // Empties the array in place, since the target keeps writing to this same storage.
  Picture Take() { return std::exchange(bits, {}); }

  Picture Painted(const FRSGlyph& glyph, int x = 0, int y = 0) {
    EXPECT_EQ(FontPaintGlyph(context, x, y, glyph), PDIError::kOk);
    return Take();
  }

  // What the engine's own fills make of the boxes under the same clip.
  Picture Filled(std::initializer_list<PixelBox> boxes) {
    for (const PixelBox& box : boxes) {
      for (int y = box.y0; y <= box.y1; ++y) EXPECT_EQ(PDIRclipspanfill(context, box.x0, y, box.x1), PDIError::kOk);
    }
    return Take();
  }

  void Clip(PDIError built) {
    // The argument was evaluated by the caller, so the path is already built when the clip is
    // taken from it.
    EXPECT_EQ(FirstFailure(built, PDIRclip(context)), PDIError::kOk);
    PDIRnewpath(context);
  }

  void ExpectBlocksClippedLikeFills() {
    // In order: inside every clip used here, across the ellipse's edge, wider than a 32-bit word,
    // over the page's far corner, over its near corner, on the page but outside the smaller clips,
    // and wholly off the page.
    for (const PixelBox& box : {PixelBox{28, 28, 35, 35},
                                {21, 21, 30, 30},
                                {5, 25, 44, 40},
                                {33, 35, 80, 70},
                                {-9, -9, 30, 30},
                                {0, 0, 3, 3},
                                {100, 0, 110, 10}}) {
      // Either side may be evaluated first, as each ends by taking its picture.
      EXPECT_EQ(Painted(Block(box)), Filled({box})) << box.x0 << ", " << box.y0;
    }
    // Two blank pictures would also be equal, so one block must leave ink.
    EXPECT_NE(Painted(Block({28, 28, 35, 35})), Picture{});
  }

  TestPool pool;
  Picture bits = {};
  PDIContext context{pool};
};

TEST_F(GlyphPaint, ABitmapIsClippedByThePageAsFillsAre) { ExpectBlocksClippedLikeFills(); }

TEST_F(GlyphPaint, ABitmapIsClippedByARectangleAsFillsAre) {
  Clip(PDIRrect(context, {20.3f, 20.7f, 45.2f, 41.6f}));
  ExpectBlocksClippedLikeFills();
}

TEST_F(GlyphPaint, ABitmapIsClippedByAnEllipseAsFillsAre) {
  Clip(PDIRellipse(context, {36, 32}, {20, 14}));
  ExpectBlocksClippedLikeFills();
}

// A run sends the glyphs that it finds inside the clip straight to the target, and must not take one that is not.
TEST_F(GlyphPaint, ARunPaintsEachGlyphAsItIsPaintedAlone) {
  const auto expectAlike = [&](const char* clip) {
    // Darkening adds copies further right and down, so a glyph inside the clip may have copies
    // outside it.
    for (const PDIDarkenText darken : {PDIDarkenText::kNone, PDIDarkenText::kTwice}) {
      PDIRsetDarkenText(context, darken);
      bool painted = false;
      // Moves one pixel at a time, so that the rectangle's edges near 20 and 45 meet the glyph at
      // each offset.
      for (int32_t at = 14; at <= 48; ++at) {
        for (const PixelBox& box : {PixelBox{at, 30, at + 3, 33}, {30, at, 33, at + 3}, {at, at, at + 5, at + 5}}) {
          const FRSGlyph glyph = Solid(box);
          const Picture alone = Painted(glyph);
          ASSERT_EQ(PDIGlyphRunFill(context).Fill(0, 0, glyph), PDIError::kOk);
          EXPECT_EQ(Take(), alone) << clip << " " << box.x0 << ", " << box.y0 << " " << ToNumber(darken);
          painted = painted || alone != Picture{};
        }
      }
      EXPECT_TRUE(painted) << clip;
    }
    PDIRsetDarkenText(context, PDIDarkenText::kNone);
  };
  FRSGlyph empty = Solid({30, 30, 33, 33});
  // The bitmap still has ink; a width of zero alone must stop it.
  empty.width = 0;
  EXPECT_EQ(PDIGlyphRunFill(context).Fill(0, 0, empty), PDIError::kOk);
  EXPECT_EQ(Take(), Picture{});

  expectAlike("page");
  // Put back before each new clip, so that none is cut from the one before.
  const PDIClipRegion page = context.clip;
  Clip(PDIRrect(context, {20.3f, 20.7f, 45.2f, 41.6f}));
  expectAlike("rectangle");
  context.clip = page;
  Clip(PDIRrect(context, {20.9995f, 20.0f, 44.9995f, 40.9995f}));
  expectAlike("rectangle ending just short of whole pixels");
  context.clip = page;
  Clip(PDIRellipse(context, {36, 32}, {20, 14}));
  expectAlike("ellipse");
}

TEST_F(GlyphPaint, NoPositionIsTooFar) {
  // Adding the offset of -6 to INT32_MIN, or the width to INT32_MAX, would overflow 32 bits.
  for (const int32_t far : {INT32_MIN, INT32_MAX}) EXPECT_EQ(Painted(Block({-5, -5, 5, 5}), far, far), Picture{});
}

TEST_F(GlyphPaint, DarkeningAddsCopiesOnePixelOf600DpiApart) {
  PDIRsetDarkenText(context, PDIDarkenText::kTwice);
  const FRSGlyph glyph = Block({10, 10, 14, 14});
  EXPECT_EQ(Painted(glyph), Filled({{10, 10, 14, 14}, {11, 11, 15, 15}, {12, 12, 16, 16}}));
  // Darkening is still on, but at half the resolution no copy is added.
  PDIresolution(context, 300, 300);
  EXPECT_EQ(Painted(glyph), Filled({{10, 10, 14, 14}}));
}

TEST_F(GlyphPaint, AnOutlineIsFilledByItsRuleAndLeavesThePathAlone) {
  FRSGlyph glyph(pool);
  glyph.xOffset = 2, glyph.yOffset = -20, glyph.width = glyph.rows = 20;
  // Two nested squares, 0 to 20 and 5 to 15, run the same way round: by winding the middle is
  // filled, by even-odd it is a hole.
  for (const float inset : {0.0f, 5.0f}) {
    const float far = 20 - inset;
    ASSERT_TRUE(glyph.outline.Push({PDIPathVerb::kMove, {PDIPoint{inset, inset}}}));
    for (const PDIPoint corner : {PDIPoint{far, inset}, {far, far}, {inset, far}}) {
      ASSERT_TRUE(glyph.outline.Push({PDIPathVerb::kLine, {corner}}));
    }
  }
  // Marks the caller's path and flatness, which must be unchanged after both paints.
  ASSERT_EQ(PDIRmoveto(context, {3, 4}), PDIError::kOk);
  context.graphics.flatness = 7;
  const auto inked = [](const Picture& picture, int x, int y) { return picture[2 * y + x / 32] >> (31 - x % 32) & 1; };

  glyph.kind = FRSGlyphKind::kOutline;
  // The corner lands at 8 + 2 and 30 - 20, so the outline covers 10 to 30 and its inner square 15
  // to 25.
  EXPECT_TRUE(inked(Painted(glyph, 8, 30), 20, 20));
  glyph.kind = FRSGlyphKind::kEvenOddOutline;
  const Picture ring = Painted(glyph, 8, 30);
  EXPECT_FALSE(inked(ring, 20, 20));
  EXPECT_TRUE(inked(ring, 10, 10) && inked(ring, 29, 29));
  EXPECT_FALSE(inked(ring, 9, 9));
  EXPECT_EQ(PDIRcurrentpoint(context), (PDIPoint{3, 4}));
  EXPECT_EQ(context.graphics.flatness, 7);
}

}  // namespace
}  // namespace inkcount
