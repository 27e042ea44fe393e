// Values worked out by hand, which pin down what the model and the renderer could get wrong together, and all that the
// model leaves out: recorded cells, producers, soft masks, reading a band, and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include "tests/dl/band/raster.h"
#include "tests/support/test_pool.h"
#include "xpsrip/dl/band/rop3.h"
#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/recorder.h"

namespace inkcount {
namespace {

#define EXPECT_OK(call) EXPECT_EQ(call, DLStatus::kOk)

using enum ColorFormat;

// Holds one band in memory, the renderer that draws into it, and the small sources that the tests
// need. Tests draw through the renderer and then read the rows of the band directly, without
// asking the renderer for them.
class BandTest : public testing::Test {
 protected:
  // A band of zeros, in the paint mode of XPS pages.
  DLRenderer& Open(ColorFormat format, int width, int height = 1, int y = 0) {
    // The old renderer draws into the rows that the next line replaces, so it has to go first.
    // References returned by an earlier call are dead from here on.
    renderer_.reset();
    EXPECT_OK(DLRasterCreate(format, PixelBox::FromSize(0, y, width, height), pool_, band_));
    // The tests count on zeros around their marks, so the planes are cleared here and not left as
    // the factory made them.
    for (const DLPixmapPlane& plane : band_.planes()) std::fill_n(plane.data, plane.size(), 0);
    renderer_ = DLRenderCreate(context_, band_);
    EXPECT_OK(renderer_->DLSetPaintMode(DLPaintMode::kCovering));
    return *renderer_;
  }

  // The image covers width by height pixels from the origin, while the plane takes its size from
  // the samples. Fewer samples than pixels therefore make an enlarged image. Callers move the
  // image or add planes afterwards.
  Ref<DLImage> Image(ColorFormat format, int width, int height, DLPlaneId id, const PixelRows& samples) {
    auto image = MakeRef<DLImage>(pool_, EmptyPixmap(format, 0, 0, width, height));
    AddPlane(pool_, image->pixmap, id, samples);
    return image;
  }

  // The first column is the top bit. One word is filled, so the width may be 32 at most.
  Ref<DLMask> Mask(int width, uint32_t bits) {
    Ref<DLMask> mask = DLMaskCreate(pool_, width, 1);
    mask->data[0] = bits;
    return mask;
  }

  // The cell starts with an empty list, and the test records its drawing into that list before the
  // cell is set as a pattern. Ready cells have a pixmap instead.
  Ref<DLPatternCell> RecordedCell(ColorFormat format, int width) {
    auto cell = MakeRef<DLPatternCell>(pool_, width, 1);
    cell->list = DLBuildCreate(context_, format);
    return cell;
  }

  std::vector<uint32_t> Row(int plane = 0) const { return ReadPlane(band_, plane)[0]; }

  TestPool pool_;
  DLContext context_{pool_};
  DLOwnedPixmap band_;
  Ref<DLRenderer> renderer_;
};

using Pixels = std::vector<uint32_t>;

// Pattern, source and destination run through their eight combinations within each byte, so that a
// kernel's result in a byte is the code itself. The mask is clear in the second lowest byte, which
// has to keep 0xAA. Code 0xCC therefore leaves 0xCCCCAACC.
TEST(Rop3Test, EveryKernelComputesItsOwnCodeUnderTheMask) {
  for (uint32_t code = 0; code < 256; ++code) {
    const uint32_t pattern = 0xF0F0F0F0, source = 0xCCCCCCCC, mask = 0xFFFF00FF;
    uint32_t destination = 0xAAAAAAAA;
    Rop3KernelTable[code]({&destination, &source, &pattern, &mask, 1});
    EXPECT_EQ(destination, code * 0x01010001 | 0xAA00);
  }
  // The dual does to ink what the code does to light. Inverting all inputs and the result reverses
  // the eight bits of the code and complements them: 0xB8 is 10111000, reversed 00011101,
  // complemented 11100010, which is 0xE2. A plain copy, 0xCC, is its own dual.
  for (auto [light, ink] :
       {std::pair{0xB8, 0xE2}, {0x88, 0xEE}, {0x00, 0xFF}, {0x66, 0x99}, {0xC0, 0xFC}, {0xCC, 0xCC}}) {
    EXPECT_EQ(Rop3(light).Dual().code(), ink);
  }
}

TEST_F(BandTest, SpansLandInTheRightBitsOfTheRightWords) {
  struct Case {
    ColorFormat format;
    DLColor color;
    int x0, x1;
    std::array<uint32_t, 2> words;
  };
  // Pixels fill a word from the top bit down, and both ends of a span are included. Columns 40 to
  // 50 of 1-bit pixels are bits 8 to 18 of the second word, 0x00FFE000. Without a screen the top
  // bits of the color count: 128 is solid and 127 blank at 1 bit, and 191 becomes 2 at 2 bits,
  // hence the digits A.
  for (const Case& each : {Case{kK1, {128}, 40, 50, {0, 0x00FFE000}},
                           {kK1, {127}, 40, 50, {0, 0}},
                           {kK1, {255}, 31, 32, {1, 0x80000000}},
                           {kK2, {191}, 3, 20, {0x02AAAAAA, 0xAA800000}},
                           {kK4, {240}, 5, 5, {0x00000F00, 0}},
                           {kK8, {0x80}, 5, 6, {0, 0x00808000}},
                           {kRGB8i32, {10, 20, 30}, 1, 1, {0, 0x0A0A141E}}}) {
    DLRenderer& band = Open(each.format, 64);
    EXPECT_OK(band.DLSetColor(each.color));
    EXPECT_OK(band.DLFillSpan(0, each.x0, each.x1));
    const uint32_t* words = band_.plane[0].wordRow(0);
    EXPECT_EQ((std::array{words[0], words[1]}), each.words) << ToNumber(each.format);
  }
}

// A glyph of few stretches lands on every place of a word of 2-bit pixels, whatever the padding after its last column
// holds, and one cut by the band's edges keeps the columns inside.
TEST_F(BandTest, AGlyphLandsOnEveryPlaceOfAWordOf2BitPixels) {
  constexpr int kBandWidth = 64;
  // A word holds 16 pixels of 2 bits and a mask word 32 columns, so the widths lie on and beside
  // these limits.
  for (const int width : {1, 15, 16, 17, 31, 33, 47}) {
    const Ref<DLMask> mask = DLMaskCreate(pool_, width, 2);
    for (size_t i = 0; i < mask->rowWords(); ++i) {
      // The pattern ignores the width, so bits are set past the last column too. For a width of 1
      // the first word has seven more set bits that must not show.
      mask->data[i] = 0xF0F0000F;
      mask->data[mask->rowWords() + i] = 0x00F00000;
    }
    const auto set = [&](int x, int row) { return mask->data[row * mask->rowWords() + x / 32] >> (31 - x % 32) & 1; };
    // The glyph starts up to three columns left of the band and ends up to two columns right of
    // it.
    for (int x = -3; x <= kBandWidth - width + 2; ++x) {
      Open(kK2, kBandWidth, 2);
      EXPECT_OK(renderer_->DLSetColor({255}));
      EXPECT_OK(renderer_->DLFillMask(mask, x, 0));
      const PixelRows rows = ReadPlane(band_);
      for (int row = 0; row < 2; ++row) {
        Pixels expected(kBandWidth, 0);
        for (int c = std::max(x, 0); c < std::min(x + width, kBandWidth); ++c) expected[c] = set(c - x, row) ? 3 : 0;
        ASSERT_EQ(rows[row], expected) << width << " " << x << " " << row;
      }
    }
  }
}

TEST_F(BandTest, ATrapezoidStartingAboveTheBandGainsTheStepsOfTheRowsItSkips) {
  // Steps after rows 3, 5, 7, 8 and 17; the band begins at row 16.
  const uint8_t steps[] = {0xA8, 0x01, 0x02};
  DLRenderer& band = Open(kK8, 24, 3, 16);
  EXPECT_OK(band.DLSetColor({1}));
  // Row 16 lies 13 rows below the first, which moves the left edge 13 columns, and the steps after
  // rows 3, 5, 7 and 8 add 4, giving 17. Row 17 gives 18. The step after row 17 comes on top of
  // the slope, so row 18 begins at 20. The 16 rows end exactly there, and the right edge stays in
  // the last column.
  EXPECT_OK(band.DLFillTrapezoid({.y = 3, .xl = 0, .xr = 23, .rows = 16, .dxl = 1, .leftSteps = steps}));
  const PixelRows rows = ReadPlane(band_);
  for (auto [row, left] : {std::pair{0, 17}, {1, 18}, {2, 20}}) {
    EXPECT_EQ(std::find(rows[row].begin(), rows[row].end(), 1u) - rows[row].begin(), left) << row;
  }
}

// Narrow rectangles, stored a count of words at a time, and strips of one pixel and more, land where their spans stored
// one by one do, and are charged as those are: on every place of a word, half outside the band, and beside pixels that
// the band holds already.
TEST_F(BandTest, NarrowRectanglesAndStripsLandWhereTheirSpansDo) {
  constexpr int kWidth = 80, kRows = 3;
  const uint8_t steps[] = {0x02};  // one step, after the second row
  // Returns the pixels together with the work charged for the drawing, so that one comparison
  // covers both. The count is taken after the color is set, which leaves the cost of opening the
  // band out of it.
  const auto paint = [&](ColorFormat format, const DLColor& color, auto draw) {
    // One row more than is drawn, so that a store running on below the mark would show.
    Open(format, kWidth, kRows + 1);
    // The background is neither blank nor solid, so a neighbour that is cleared or filled by
    // mistake differs from what it held.
    for (const DLPixmapPlane& plane : band_.planes()) std::fill_n(plane.data, plane.size(), 0x9C);
    EXPECT_OK(renderer_->DLSetColor(color));
    const uint64_t before = pool_.work().spent();
    draw(*renderer_);
    return std::pair(ReadPlane(band_), pool_.work().spent() - before);
  };
  // The spans of a strip one by one, row y moved right by shifts[y].
  const auto spansOf = [](int x, int width, std::array<int, kRows> shifts) {
    return [=](DLRenderer& band) {
      for (int y = 0; y < kRows; ++y) EXPECT_OK(band.DLFillSpan(y, x + shifts[y], x + shifts[y] + width - 1));
    };
  };
  for (const auto& [format, color] : {std::pair{kK2, DLColor{191}}, {kK8, DLColor{0x80}}, {kRGB8i32, {10, 20, 30}}}) {
    // The widths lie around 16, 32 and 48, where pixels of 2 bits fill one, two and three words.
    for (const int width : {1, 2, 15, 16, 17, 32, 33, 48, 49}) {
      // At the last place the right edge is column 81, two past the end of the band.
      for (int x = -2; x <= kWidth - width + 2; ++x) {
        SCOPED_TRACE(testing::Message() << ToNumber(format) << " width " << width << " at " << x);
        const auto spans = paint(format, color, spansOf(x, width, {}));
        EXPECT_EQ(paint(format, color,
                        [&](DLRenderer& band) {
                          EXPECT_OK(band.DLFillRect({x, 0, x + width - 1, kRows - 1}));
                        }),
                  spans);
        // Strips, one upright with a step, one that moves a column every row.
        struct Strip {
          int delta;
          const uint8_t* steps;
          std::array<int, kRows> shifts;
        };
        // The step bit belongs to row 1 and so moves row 2 by one column, which gives the shifts
        // 0, 0, 1. The second strip moves by its slope alone. Both edges share slope and steps, so
        // the width never changes.
        for (const Strip& strip : {Strip{0, steps, {0, 0, 1}}, {1, nullptr, {0, 1, 2}}}) {
          const auto stripSpans = paint(format, color, spansOf(x, width, strip.shifts));
          EXPECT_EQ(paint(format, color,
                          [&](DLRenderer& band) {
                            EXPECT_OK(band.DLFillTrapezoid({.y = 0,
                                                            .xl = x,
                                                            .xr = x + width - 1,
                                                            .rows = kRows,
                                                            .dxl = strip.delta,
                                                            .dxr = strip.delta,
                                                            .leftSteps = strip.steps,
                                                            .rightSteps = strip.steps}));
                          }),
                    stripSpans)
              << strip.delta;
        }
      }
    }
  }
}

TEST_F(BandTest, ReadyCellsRepeatShiftedAndAtTheDepthOfTheBand) {
  struct Case {
    ColorFormat format;
    int phase;
    int row;
    PixelRows cell;
    Pixels expected;
  };
  for (const Case& each : {// Each repeat further down moves right by the shift.
                           // Row 2 is the first row of the second repeat of a cell of two rows, so
                           // it shows 1, 2, 3 moved right by one column: 3, 1, 2.
                           Case{kK8, 1, 2, {{1, 2, 3}, {4, 5, 6}}, {3, 1, 2, 3, 1, 2}},
                           // Unscreened, the top bits of each byte.
                           {kK2, 0, 0, {{0x40, 0xC0, 0, 0xFF}}, {1, 3, 0, 3, 1, 3}},
                           {kK1, 0, 0, {{0x7F, 0x80}}, {0, 1, 0, 1, 0, 1}}}) {
    auto cell = MakeRef<DLPatternCell>(pool_, each.cell[0].size(), each.cell.size(), each.phase);
    cell->pixmap = EmptyPixmap(kK8, 0, 0, cell->width, cell->height);
    AddPlane(pool_, *cell->pixmap, DLPlaneId::kBlack, each.cell);
    DLRenderer& band = Open(each.format, 6, 1, each.row);
    EXPECT_OK(band.DLSetPattern(cell));
    EXPECT_OK(band.DLFillSpan(each.row, 0, 5));
    EXPECT_EQ(Row(), each.expected) << ToNumber(each.format);
  }
}

TEST_F(BandTest, ShadingsRoundAndSaturate) {
  DLRenderer& band = Open(kRGB8i32, 5);
  // Slopes have 16 bits of fraction. Red gains 2 a column and stops at 255 where it would reach
  // 256. Green gains a half, so 0.5 rounds to 1, 1.0 stays 1, and 1.5 rounds to 2. Blue falls just
  // below zero and must stay 0, not wrap round to 255.
  EXPECT_OK(band.DLSetShading({.dx = {0x20000, 0x8000, -1}, .color = {250, 0, 0}}));
  EXPECT_OK(band.DLErase());
  EXPECT_EQ(Row(), (Pixels{0xFA0000, 0xFC0100, 0xFE0100, 0xFF0200, 0xFF0200}));
}

TEST_F(BandTest, ASetMaskBitIsBlackInRgbAndInkElsewhere) {
  // The source is 0xFF at a set bit for ink and 0 for light, and the code is then applied to these
  // values. Over a band of zeros 0xEE, source or destination, gives the source itself, and 0xBB,
  // destination or inverted source, gives its inverse.
  for (auto [format, code, expected] : {std::tuple{kK8, 0xCC, Pixels{0xFF, 0, 0xFF}},
                                        {kRGB8, 0xCC, Pixels{0, 0xFF, 0}},
                                        {kRGB8, 0xEE, Pixels{0, 0xFF, 0}},
                                        {kRGB8, 0xBB, Pixels{0xFF, 0, 0xFF}}}) {
    DLRenderer& band = Open(format, 3);
    EXPECT_OK(band.DLSetPaintMode(DLPaintMode::kOpaqueSource));
    EXPECT_OK(band.DLSetROP(code));
    EXPECT_OK(band.DLFillMask(Mask(3, 0xA0000000), 0, 0));
    EXPECT_EQ(Row(), expected) << code;
  }
}

TEST_F(BandTest, AOneBitBlackPlaneIsInkAmongPlanesOfLight) {
  // The pixmap is put together by hand, because the usual planes of its format do not include
  // black.
  DLOwnedPixmap pixmap = EmptyPixmap(kRGB8, 0, 0, 3, 1);
  AddZeroPlane(pool_, pixmap, DLPlaneId::kBlack, 3, 1);
  AddZeroPlane(pool_, pixmap, DLPlaneId::kRed, 3, 1);
  const Ref<DLRenderer> band = DLRenderCreate(context_, pixmap);
  ASSERT_TRUE(band);
  EXPECT_OK(band->DLSetROP(kRopCopySource));
  // Both planes carry the samples 1, 0, 1 and come out opposite. A set red bit is full light,
  // 0xFF, while a set black bit is ink and so no light, 0.
  const Ref<DLImage> image = Image(MakeColorFormat({2, 1, 1, true}), 3, 1, DLPlaneId::kRed, {{1, 0, 1}});
  AddPlane(pool_, image->pixmap, DLPlaneId::kBlack, {{1, 0, 1}});
  EXPECT_OK(band->DLDrawImage(image));
  EXPECT_EQ(ReadPlane(pixmap, 0)[0], (Pixels{0, 0xFF, 0}));
  EXPECT_EQ(ReadPlane(pixmap, 1)[0], (Pixels{0xFF, 0, 0xFF}));
}

TEST_F(BandTest, SamplesScaleByFloorAndMasksByPixelCentre) {
  DLRenderer& band = Open(kK8, 8, 4);
  EXPECT_OK(band.DLSetROP(kRopCopySource));
  // Five samples cover eight columns and the one row of them serves all four rows. Column 3 takes
  // sample 3 * 5 / 8 = 1, counted from zero, which holds the value 2, and column 5 takes sample 3,
  // which holds 4.
  const Ref<DLImage> image = Image(kK8, 8, 4, DLPlaneId::kBlack, {{1, 2, 3, 4, 5}});
  AddPlane(pool_, image->pixmap, DLPlaneId::kMask, {{1, 1, 1, 1, 1}, {1, 1, 0, 1, 1}, {0, 0, 0, 0, 1}});
  EXPECT_OK(band.DLDrawImage(image));
  EXPECT_EQ(
      ReadPlane(band_),
      (PixelRows{
          {1, 1, 2, 2, 3, 4, 4, 5}, {1, 1, 2, 0, 0, 4, 4, 5}, {1, 1, 2, 0, 0, 4, 4, 5}, {0, 0, 0, 0, 0, 0, 0, 5}}));
}

// Enlarged 32-bit rows are written a sample's run at a time, into the band itself under a plain copy: every column
// takes the floor of its position, and the columns on either side of what is shown keep what they held.
TEST_F(BandTest, EnlargedWordsTakeTheFloorOfEachColumnAndStayWithinTheRun) {
  constexpr uint32_t kHeld = 0xABABABAB;
  struct Case {
    int samples;
    int width;
    int first;  // the columns of the image that the clip shows
    int last;
  };
  // Runs of four to eight pixels, runs of two after one or two, and gathers.
  const Case cases[] = {{4, 15, 0, 14}, {3, 13, 0, 12}, {5, 37, 0, 36},  {2, 16, 0, 15},
                        {3, 25, 0, 24}, {7, 33, 5, 32}, {6, 45, 17, 44}, {5, 29, 0, 24},
                        {4, 23, 2, 17}, {5, 10, 0, 9},  {4, 8, 1, 7},    {6, 12, 3, 10}};
  for (const Case& c : cases) {
    for (const DLPlaneId id : {DLPlaneId::kRgb, DLPlaneId::kGray}) {
      SCOPED_TRACE(testing::Message() << c.samples << " samples over " << c.width << ", plane " << int{ToNumber(id)});
      constexpr int kLeft = 3;
      // Three columns before the image and eleven after it are outside the clip. They hold the
      // fill set below, which a run written too far would overwrite.
      DLRenderer& band = Open(kRGB8i32, kLeft + c.width + 11);
      std::fill_n(band_.plane[0].data, band_.plane[0].size(), 0xAB);
      EXPECT_OK(band.DLSetROP(kRopCopySource));
      EXPECT_OK(band.DLPushClip(DLClipCreate(pool_, {kLeft + c.first, 0, kLeft + c.last, 0})));
      std::vector<uint32_t> samples;
      // Every sample has a value of its own, so a run that starts one column early or late cannot
      // go unnoticed.
      for (int i = 0; i < c.samples; ++i) samples.push_back(id == DLPlaneId::kRgb ? 0x10203 * (i + 1) : 10 * (i + 1));
      const Ref<DLImage> image = Image(id == DLPlaneId::kRgb ? kRGB8i32 : kGray8, c.width, 1, id, {samples});
      image->pixmap.x = kLeft;
      EXPECT_OK(band.DLDrawImage(image));
      Pixels expected(band_.width, kHeld);
      for (int x = c.first; x <= c.last; ++x) {
        const uint32_t sample = samples[x * c.samples / c.width];
        // The single gray plane feeds all three colors: 10 becomes 0x0A0A0A.
        expected[kLeft + x] = id == DLPlaneId::kRgb ? sample : sample * 0x10101;
      }
      EXPECT_EQ(Row(), expected);
    }
  }
}

TEST_F(BandTest, AnOpaqueSourceIgnoresAnImageMaskOrInvertsItForABlankColor) {
  // With a color of 1 the mask has no effect and black covers all three pixels. With a blank color
  // black lands where the mask is clear, here in the middle.
  for (auto [ink, expected] : {std::pair<uint8_t, Pixels>{1, {255, 255, 255}}, {0, {0, 255, 0}}}) {
    DLRenderer& band = Open(kK8, 3);
    EXPECT_OK(band.DLSetPaintMode(DLPaintMode::kOpaqueSource));
    EXPECT_OK(band.DLSetROP(kRopBlack));
    EXPECT_OK(band.DLSetColor({ink}));
    EXPECT_OK(band.DLDrawImage(Image(kK1, 3, 1, DLPlaneId::kMask, {{1, 0, 1}})));
    EXPECT_EQ(Row(), expected);
  }
}

TEST_F(BandTest, ImagesThatCannotBeEnlargedAreCutOffOrPaintNothing) {
  DLRenderer& band = Open(kK8, 3);
  EXPECT_OK(band.DLSetROP(kRopCopySource));
  const Ref<DLImage> image = Image(kK8, 3, 1, DLPlaneId::kBlack, {{1, 2, 3, 4, 5, 6}, {9, 9, 9, 9, 9, 9}});
  AddPlane(pool_, image->pixmap, DLPlaneId::kMask, {{1, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
  // Each plane in turn loses its width and gets it back. An image with such a plane is accepted
  // but paints nothing, which the row of zeros below confirms for both planes.
  for (DLPixmapPlane& plane : image->pixmap.planes()) {
    const int width = std::exchange(plane.width, 0);
    EXPECT_OK(band.DLDrawImage(image));
    plane.width = width;
  }
  // Samples of 4 bits for a band of 8 are an error, unlike the empty planes above, and leave the
  // band alone as well.
  EXPECT_EQ(band.DLDrawImage(Image(kK4, 3, 1, DLPlaneId::kBlack, {{1, 2, 3}})), DLStatus::kBadArgument);
  EXPECT_EQ(Row(), (Pixels{0, 0, 0}));
  // The planes are six columns by two rows for an image of three by one, so the surplus on the
  // right and below is cut off. The mask 1, 0, 1 then leaves 1, 0, 3.
  EXPECT_OK(band.DLDrawImage(image));
  EXPECT_EQ(Row(), (Pixels{1, 0, 3}));

  // One plane that cannot be read spoils the whole image, not only its own colorant.
  DLRenderer& colors = Open(kCMY8, 3);
  EXPECT_OK(colors.DLSetROP(kRopCopySource));
  const Ref<DLImage> partial = Image(kCMY8, 3, 1, DLPlaneId::kCyan, {{1, 2, 3}});
  AddPlane(pool_, partial->pixmap, DLPlaneId::kMagenta, {{4, 5, 6}});
  // Cyan is readable both times and still must not be painted. The two widths differ in the
  // status: an empty plane passes as a mark without effect, a width of 9 is refused.
  for (auto [width, status] : {std::pair{0, DLStatus::kOk}, {9, DLStatus::kBadArgument}}) {
    partial->pixmap.plane[1].width = width;
    EXPECT_EQ(colors.DLDrawImage(partial), status);
    EXPECT_EQ(Row(0), (Pixels{0, 0, 0}));
  }
}

TEST_F(BandTest, MarksAtTheEndsOfTheCoordinateRangeAreHarmless) {
  // The band's one row is the last that an int can number, so adding 1 to its bottom edge would
  // overflow.
  DLRenderer& band = Open(kK8, 2, 1, INT_MAX);
  // The starting point lies as far away as can be and the slopes are extreme, so the products do
  // not fit 32 bits. The colors themselves are not checked, since the span below covers them.
  EXPECT_OK(band.DLSetShading({.x = INT_MIN, .dx = {INT_MIN}, .dy = {INT_MAX}}));
  EXPECT_OK(band.DLFillRect(PixelBox::Unbounded()));
  EXPECT_OK(band.DLSetColor({7}));
  EXPECT_OK(band.DLFillTrapezoid({0, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX}));
  EXPECT_OK(band.DLFillSpan(INT_MAX, INT_MIN, INT_MAX));
  EXPECT_OK(band.DLSetColor({9}));
  // This mask starts far to the right of the band and must leave no 9 in it.
  EXPECT_OK(band.DLFillMask(Mask(32, ~0u), INT_MAX, INT_MAX));
  const Ref<DLImage> image = Image(kK1, INT_MAX, 1, DLPlaneId::kMask, {{0, 1}});
  // Band column 0 is column 2^30 - 1 of the image and band column 1 is column 2^30. The change
  // from the clear to the set mask sample falls between them, so the 9 lands in the second pixel
  // alone.
  image->pixmap.x = -(1 << 30) + 1;
  image->pixmap.y = INT_MAX;
  EXPECT_OK(band.DLDrawImage(image));
  EXPECT_EQ(Row(), (Pixels{7, 9}));
}

// A recorded cell has three kinds of pixels: painted with ink, painted without ink, and untouched,
// where the band shows through. Here the cell has 0 in column 0 and 5 in column 2, and its other
// four columns are untouched.
TEST_F(BandTest, ARecordedCellPaintsWhereItsDrawingShows) {
  const Ref<DLPatternCell> inner = RecordedCell(kK8, 2);
  EXPECT_OK(inner->list->DLSetColor({5}));
  EXPECT_OK(inner->list->DLFillSpan(0, 0, 0));
  // A pixel without ink, which still covers; then another pattern, with gaps, through a clip.
  const Ref<DLPatternCell> cell = RecordedCell(kK8, 6);
  EXPECT_OK(cell->list->DLFillSpan(0, 0, 0));
  EXPECT_OK(cell->list->DLSetPattern(inner));
  // The inner pattern paints even columns, and the clip to columns 1 to 3 leaves just column 2 of
  // them.
  EXPECT_OK(cell->list->DLPushClip(DLClipCreate(pool_, {1, 0, 3, 0})));
  EXPECT_OK(cell->list->DLFillSpan(0, 0, 5));

  DLRenderer& band = Open(kK8, 8);
  EXPECT_OK(band.DLSetColor({9}));
  EXPECT_OK(band.DLErase());
  // With the origin at 1, band column 1 shows cell column 0, column 3 shows cell column 2, and
  // column 7 starts the next repeat. Column 0 shows the untouched last column of the repeat before
  // and keeps its 9.
  EXPECT_OK(band.DLSetPatternOrigin(1, 0));
  EXPECT_OK(band.DLSetPattern(cell));
  // A cell with neither pixmap nor list is refused, and the pattern set before stays in force for
  // the span.
  EXPECT_EQ(band.DLSetPattern(MakeRef<DLPatternCell>(pool_, 1, 1)), DLStatus::kRefusedForCell);
  EXPECT_OK(band.DLFillSpan(0, 0, 7));
  EXPECT_EQ(Row(), (Pixels{9, 0, 9, 5, 9, 9, 9, 0}));
}

// The tile made for the first band is kept with the cell and outlives that band, which the next
// Open destroys. A second band of the same format then has to find it.
TEST_F(BandTest, BandsShareTheScreenedTileOfACell) {
  const Ref<DLPatternCell> cell = RecordedCell(kK8, 4);
  EXPECT_OK(cell->list->DLSetColor({200}));
  EXPECT_OK(cell->list->DLFillSpan(0, 0, 1));
  EXPECT_OK(Open(kK2, 100).DLSetPattern(cell));
  ASSERT_TRUE(cell->tiles);

  DLRenderer& second = Open(kK2, 100, 1, 1);
  // Counted after Open, which allocates for itself. From here on neither setting the pattern nor
  // painting with it may ask the pool for memory.
  const uint64_t allocations = pool_.attempts();
  EXPECT_OK(second.DLSetPattern(cell));
  EXPECT_OK(second.DLErase());
  EXPECT_EQ(pool_.attempts(), allocations);
  // 200 becomes 3 at 2 bits, so two solid and two blank pixels make 11110000, the byte 0xF0, four
  // times a word.
  EXPECT_EQ(band_.plane[0].wordRow(0)[0], 0xF0F0F0F0);
}

TEST_F(BandTest, LackOfMemoryIsReportedOrChangesNoPixel) {
  // Draws a fixed scene with one allocation made to fail, and returns the pixels, or nothing if
  // some call reported a failure.
  const auto draw = [&](uint64_t failing) -> std::optional<PixelRows> {
    const uint8_t thresholds[] = {40, 200, 120, 250};
    const DLScreenSet screens{1, {DLScreenCreate(pool_, {2, 2, 0, thresholds})}};
    const Ref<DLPatternCell> cell = RecordedCell(kK8, 4);
    EXPECT_OK(cell->list->DLSetColor({100}));
    EXPECT_OK(cell->list->DLFillSpan(0, 0, 2));
    Open(kK1, 64, 8);
    // The screens, the cell's list and the band exist by now, so the failure falls on the renderer
    // and its drawing.
    pool_.FailOnce(failing);
    const Ref<DLRenderer> band = DLRenderCreate(context_, band_);
    // The chain stops at the first failure that is reported, so the calls after it are not tried
    // on a band that is already incomplete.
    const bool drawn = band && !Failed(band->DLSetScreens(screens)) && !Failed(band->DLSetColor({150})) &&
                       !Failed(band->DLErase()) && !Failed(band->DLSetPattern(cell)) &&
                       !Failed(band->DLFillRect({3, 1, 50, 6}));
    pool_.StopFailing();
    return drawn ? std::optional(ReadPlane(band_)) : std::nullopt;
  };
  const uint64_t before = pool_.attempts();
  const std::optional<PixelRows> expected = draw(1000);
  ASSERT_TRUE(expected);
  // The limit is computed once, before the loop adds attempts of its own. It includes those made
  // while setting up, so the last values of n may refuse nothing and then simply repeat the full
  // picture.
  for (uint64_t n = 0, all = pool_.attempts() - before; n < all; ++n) {
    // A reported failure is accepted as it is. A drawing that claims success must equal the full
    // picture, even when memory ran out on the way.
    EXPECT_EQ(draw(n).value_or(*expected), *expected) << pool_.lastRefusal();
  }
}

TEST_F(BandTest, ProducersSupplyBitsOrFailTheMark) {
  DLRenderer& band = Open(kK8, 2);
  EXPECT_OK(band.DLSetColor({7}));
  const Ref<DLMask> mask = Mask(2, ~0u);
  // The mask already has its bits in memory, but once a producer is set its answer counts: false
  // fails the mark.
  mask->producer = [](const DLMask&, std::span<uint32_t>) { return false; };
  EXPECT_EQ(band.DLFillMask(mask, 0, 0), DLStatus::kProducerFailed);
  // The word that it writes has the second column alone, in place of the mask's own ones, and so
  // the row becomes 0, 7.
  mask->producer = [](const DLMask&, std::span<uint32_t> bits) { return (bits[0] = 0x40000000) != 0; };
  EXPECT_OK(band.DLFillMask(mask, 0, 0));
  EXPECT_EQ(Row(), (Pixels{0, 7}));

  const DLPlaneProducer failing = [](DLContext&, const DLPixmapPlane&, uint8_t*) { return DLStatus::kFatal; };
  EXPECT_OK(band.DLSetROP(kRopCopySource));
  const Ref<DLImage> image = Image(kK8, 2, 1, DLPlaneId::kBlack, {{1, 1}});
  AddPlane(pool_, image->pixmap, DLPlaneId::kMask, {{1, 1}});
  // Each plane's producer fails once. The one of the samples is replaced by a working one before
  // the turn of the mask, so the second failure can come from the mask alone.
  for (DLPixmapPlane& plane : image->pixmap.planes()) {
    plane.producer = failing;
    EXPECT_EQ(band.DLDrawImage(image), DLStatus::kProducerFailed);
    plane.producer = [](DLContext&, const DLPixmapPlane& own, uint8_t* to) {
      std::fill_n(to, own.size(), 0x80);
      return DLStatus::kOk;
    };
  }
  // 0x80 is the sample value, and as a byte of the 1-bit mask it sets the first column and clears
  // the second, which keeps its 7.
  EXPECT_OK(band.DLDrawImage(image));
  EXPECT_EQ(Row(), (Pixels{0x80, 7}));

  DLPixmap produced = band_;
  produced.plane[0].producer = failing;
  // Here the status of the producer itself comes back, kFatal, and not kProducerFailed as for a
  // mark.
  EXPECT_EQ(DLRenderCreate(context_, produced)->DLCopyOut(band_), DLStatus::kFatal);
}

TEST_F(BandTest, ABandIsCopiedSharedHashedAndMeasured) {
  DLRenderer& band = Open(kK1, 33, 1, 5);
  band_.plane[0].wordRow(0)[0] = 0x80000000;
  band_.plane[0].wordRow(0)[1] = 0x7FFFFFFF;  // Beyond the width.
  EXPECT_EQ(band.DLHash(), 0x80000005);
  // A row of 33 pixels of 1 bit takes two words, which makes 8 bytes.
  EXPECT_EQ(band.DLGetInfo(DLInfoKind::kMemoryBytes), 8u);

  DLOwnedPixmap copy;
  EXPECT_OK(DLRasterCreate(kK1, band_.box(), pool_, copy));
  EXPECT_OK(band.DLCopyOut(copy));
  EXPECT_EQ(ReadPlane(copy), ReadPlane(band_));

  // What the caller writes into a shared raster does not survive the next erase.
  EXPECT_OK(band.DLErase());
  DLPixmap shared = band_;
  // A plane without data asks to share: the copy hands out the address of the band's own rows, as
  // the comparison below shows.
  shared.plane[0].data = nullptr;
  EXPECT_OK(band.DLCopyOut(shared));
  ASSERT_EQ(shared.plane[0].data, band_.plane[0].data);
  // The renderer has just erased the band and has drawn nothing since, so it could believe the
  // rows still blank. The next erase must clear them all the same.
  shared.plane[0].data[0] = 1;
  EXPECT_OK(band.DLErase());
  EXPECT_EQ(band.DLHash(), 0u);

  // Planes of another colorant and a width one column short are both refused as a mismatch.
  shared.plane[0].id = DLPlaneId::kCyan;
  EXPECT_EQ(band.DLCopyOut(shared), DLStatus::kPixmapMismatch);
  --copy.width;
  EXPECT_EQ(band.DLCopyOut(copy), DLStatus::kPixmapMismatch);
}

TEST_F(BandTest, FactoriesRefuseWhatTheyCannotPaint) {
  Open(kK8, 8);
  DLPixmap pixmap = band_;
  pixmap.colorFormat = kGray8;
  EXPECT_FALSE(DLRenderCreate(context_, pixmap));
  // Eight pixels of 32 bits need 32 bytes a row, and the rows were made for eight pixels of one
  // byte.
  pixmap.colorFormat = kRGB8i32;  // The rows are too short for it.
  EXPECT_FALSE(DLRenderCreate(context_, pixmap));
}

TEST_F(BandTest, AMaskRendererClearsItsBitmapAndSetsEveryPaintedPixel) {
  std::array<uint32_t, 2> bits{~0u, ~0u};
  // The bitmap starts full of ones, so the zeros in the result prove the clearing. It covers
  // columns 7 to 39, and the span from 37 is cut at 39. These are columns 30, 31 and 32 of the
  // bitmap: the two lowest bits of the first word and the top bit of the second.
  const Ref<DLRenderer> mask = DLRenderMaskCreate(context_, 7, 3, 33, 1, bits.data());
  EXPECT_OK(mask->DLFillSpan(3, 37, 100));
  EXPECT_EQ(bits, (std::array<uint32_t, 2>{3, 0x80000000}));
}

// Works on a tag plane of four pixels in one row. The tests see from the tags left behind which
// pixels a mark reached: text writes 2, graphics 3, images 1. They must not call Open again,
// because tags_ would then refer to a renderer that is gone.
class TagTest : public BandTest {
 protected:
  // What a span of text tags across the whole band leaves, which is then cleared again.
  Pixels Reach() {
    EXPECT_OK(renderer_->DLSetObjectTag(DLObjectKind::kText, 0));
    EXPECT_OK(renderer_->DLFillSpan(0, 0, 3));
    const Pixels row = Row();
    band_.plane[0].wordRow(0)[0] = 0;
    return row;
  }

  // Its box starts above the band and at an odd column.
  DLStatus SetSoftMask(const Pixels& bits) {
    const Ref<DLImage> mask = Image(kK1, 3, 2, DLPlaneId::kMask, {{0, 0, 0}, bits});
    mask->pixmap.x = 1;
    mask->pixmap.y = -1;
    return renderer_->DLSetSoftMask(DLSoftMaskListOf(mask), 0);
  }

  DLRenderer& tags_ = Open(kTags, 4);
  const Pixels all_{2, 2, 2, 2};
};

TEST_F(TagTest, ASoftMaskClipsUntilARealClipOrAMaskedImageComes) {
  EXPECT_OK(SetSoftMask({1, 0, 1}));
  EXPECT_EQ(Reach(), (Pixels{0, 2, 0, 2}));
  EXPECT_OK(tags_.DLPushClip(DLClipCreate(pool_, {0, 0, 2, 0})));
  // With a real clip on, the new mask changes nothing: column 0 lies outside its box and is still
  // reached. After the pop the whole row is open again, so neither mask comes back.
  EXPECT_OK(SetSoftMask({1, 1, 0}));
  EXPECT_EQ(Reach(), (Pixels{2, 2, 2, 0}));
  EXPECT_OK(tags_.DLPopClip());
  EXPECT_EQ(Reach(), all_);

  EXPECT_OK(tags_.DLDrawImage(Image(kK1, 4, 1, DLPlaneId::kMask, {{1, 1, 0, 1}})));
  EXPECT_EQ(Row(), (Pixels{0, 2, 0, 0}));
  EXPECT_EQ(Reach(), all_);

  // Popping the mask itself must not cost the clip pushed next its life.
  EXPECT_OK(SetSoftMask({1, 0, 0}));
  EXPECT_OK(tags_.DLPopClip());
  EXPECT_OK(tags_.DLPushClip(DLClipCreate(pool_, {3, 0, 3, 0})));
  // An empty list takes a soft mask off. The mask was popped before, so what remains is the clip
  // to column 3, and it must still be in force.
  EXPECT_OK(tags_.DLSetSoftMask({}, 0));
  EXPECT_EQ(Reach(), (Pixels{0, 0, 0, 2}));
  // An image without a mask plane cannot serve as a soft mask.
  EXPECT_EQ(tags_.DLSetSoftMask(DLSoftMaskListOf(Image(kGray8, 1, 1, DLPlaneId::kAlpha, {{1}})), 0),
            DLStatus::kClipNotChild);
}

TEST_F(TagTest, EveryMarkWritesTheTagWhateverTheCode) {
  EXPECT_OK(tags_.DLSetObjectTag(DLObjectKind::kGraphics, 0));
  // Exclusive or would combine new and old values elsewhere, but a tag is stored as it is, in the
  // pixels that the mask sets.
  EXPECT_OK(tags_.DLSetROP(0x66));
  EXPECT_OK(tags_.DLFillMask(Mask(3, 0xA0000000), 0, 0));
  EXPECT_EQ(Row(), (Pixels{3, 0, 3, 0}));
  EXPECT_OK(tags_.DLSetObjectTag(DLObjectKind::kImage, 0));
  EXPECT_OK(tags_.DLDrawImage(Image(kK1, 4, 1, DLPlaneId::kMask, {{0, 1, 1, 0}})));
  EXPECT_EQ(Row(), (Pixels{3, 1, 1, 0}));
  // This kind writes 0, and it does write: the 3 in the first pixel disappears.
  EXPECT_OK(tags_.DLSetObjectTag(static_cast<DLObjectKind>(7), 0));
  EXPECT_OK(tags_.DLFillSpan(0, 0, 0));
  EXPECT_EQ(Row(), (Pixels{0, 1, 1, 0}));
  // 0xAA leaves the destination as it is, and under it neither the span nor the erase writes any
  // tags.
  EXPECT_OK(tags_.DLSetROP(0xAA));
  EXPECT_OK(tags_.DLSetObjectTag(DLObjectKind::kText, 0));
  EXPECT_OK(tags_.DLFillSpan(0, 0, 3));
  EXPECT_OK(tags_.DLErase());
  EXPECT_EQ(Row(), (Pixels{0, 1, 1, 0}));
}

TEST_F(TagTest, ASoftMaskEndsWithItsGroup) {
  // Opens as many groups as are allowed and sets a soft mask within each. One group more is
  // refused, and the mask then in force, which shows column 2, is not disturbed by that.
  for (int level = 0; level < kDLMaxOpenGroups; ++level) {
    ASSERT_EQ(tags_.DLBeginGroup({}), &tags_);
    EXPECT_OK(SetSoftMask({0, 1, 0}));
  }
  EXPECT_EQ(tags_.DLBeginGroup({}), nullptr);
  EXPECT_EQ(Reach(), (Pixels{0, 0, 2, 0}));
  // Ending the innermost group opens the whole row. A group that is still open does not bring back
  // the mask set in it.
  EXPECT_EQ(tags_.DLEndGroup(), &tags_);
  EXPECT_EQ(Reach(), all_);
}

TEST_F(TagTest, ReadyTagsReplaceThePlaneAndAnEraseKeepsTheKind) {
  const Ref<DLImage> ready = Image(kTags, 4, 2, DLPlaneId::kTags, {{3, 2, 1, 0}, {1, 1, 1, 1}});  // A row too many.
  // Tags that are ready are copied as they are, although an image would otherwise write 1 into
  // every pixel.
  ready->readyTags = true;
  EXPECT_OK(tags_.DLSetObjectTag(DLObjectKind::kImage, 0));
  EXPECT_OK(tags_.DLDrawImage(ready));
  EXPECT_EQ(Row(), (Pixels{3, 2, 1, 0}));

  // An erase clears the tags to 0 and does not write the 1 of the current kind, which the query
  // still reports afterwards.
  EXPECT_OK(tags_.DLErase());
  EXPECT_EQ(tags_.DLHash(), 0u);
  DLObjectKindQuery kind;
  EXPECT_OK(tags_.DLQuery(kind));
  EXPECT_EQ(kind.value, DLObjectKind::kImage);
}

}  // namespace
}  // namespace inkcount
