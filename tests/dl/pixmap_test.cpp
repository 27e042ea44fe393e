// Pixel formats, pixel maps, trapezoids, clips and images.
#include <random>
#include <utility>

#include "tests/dl/fixture.h"
#include "xpsrip/dl/image_mask.h"
#include "xpsrip/dl/mask.h"
#include "xpsrip/dl/pixel_row.h"
#include "xpsrip/dl/pixmap_reach.h"

namespace inkcount {
namespace {

using enum ColorFormat;
using DLRecords = DLTest;

// Gives the ids as plain ints in plane order, so that a test can list them as numbers and a failed
// match prints them.
std::vector<int> PlaneIds(ColorFormat format) {
  std::vector<int> ids;
  for (const DLPlaneId id : DLPlaneIdsForFormat(format)) ids.push_back(ToNumber(id));
  return ids;
}

TEST_F(DLRecords, FormatsGiveRowBytesAndPlanes) {
  // Rows are padded to whole 32-bit words. One bit takes a word of 4 bytes, and 33 bits spill into
  // a second, which makes 8. A tag takes two bits, so 17 tags are 34 bits and need two words as
  // well.
  EXPECT_EQ(DLRowBytes(kK1, 1), 4);
  EXPECT_EQ(DLRowBytes(kK1, 33), 8);
  EXPECT_EQ(DLRowBytes(kRGB8i32, 3), 12);
  EXPECT_EQ(DLRowBytes(kTags, 17), 8);
  // The order matters as much as the ids: black comes last in kCMYK1 and has the id that kK8 uses
  // alone, just as the last plane of kAdditive4c8 has that of kGray8. Interleaved formats have a
  // single plane.
  EXPECT_THAT(PlaneIds(kCMYK1), ElementsAre(5, 6, 7, 1));
  EXPECT_THAT(PlaneIds(kAdditive4c8), ElementsAre(2, 3, 4, 0));
  EXPECT_THAT(PlaneIds(kK8), ElementsAre(1));
  EXPECT_THAT(PlaneIds(kGray8), ElementsAre(0));
  EXPECT_THAT(PlaneIds(kRGB8i32), ElementsAre(9));
  EXPECT_THAT(PlaneIds(kCMYK8i32), ElementsAre(13));
  EXPECT_THAT(PlaneIds(kTags), ElementsAre());
  EXPECT_THAT(PlaneIds(kNone), ElementsAre());

  DLOwnedPixmap group;
  ASSERT_OK(DLGroupPixmapCreate(kRGB16i48, PixelBox::FromSize(3, 4, 5, 6), pool, group));
  EXPECT_EQ(group.plane[0].id, DLPlaneId::kRgb16);
  // Group rows are not padded to words: 5 pixels of 6 bytes give 30, where whole words would give
  // 32. The second plane holds one byte for each of the 5 x 6 pixels.
  EXPECT_EQ(group.plane[0].rowBytes, 30);
  EXPECT_EQ(group.plane[1].size(), 30u);
}

TEST_F(DLRecords, SizesThatWrapIn32BitsFail) {
  DLOwnedPixmap pixmap;
  // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits, and 0x40000001 pixels of 4 bytes wrap
  // to 4. Unchecked, either product would pass as a tiny allocation that later writes overrun, so
  // creation has to fail instead.
  EXPECT_EQ(DLAlphaPixmapCreate(0x10000, 0x10000, pool, pixmap), DLStatus::kOutOfMemory);
  EXPECT_EQ(DLRasterCreate(kRGB8i32, PixelBox::FromSize(0, 0, 0x40000001, 1), pool, pixmap), DLStatus::kOutOfMemory);
  EXPECT_EQ(DLGroupPixmapCreate(kCMYK8, PixelBox::FromSize(0, 0, 0x40000001, 1), pool, pixmap), DLStatus::kOutOfMemory);
  EXPECT_EQ(DLClipCreateMasked(pool, PixelBox::Unbounded()), nullptr);
}

// A mask's stretches are those of its columns alone, whatever the padding after its last one holds, and only a mask
// of at most four stretches a word keeps them.
TEST_F(DLRecords, AMaskFindsTheStretchesOfItsColumns) {
  std::mt19937 random(7);
  // The widths lie on both sides of the word boundaries, so that last words with one column, with
  // 31 and with no padding all occur.
  for (const int width : {1, 5, 31, 32, 33, 64, 70, 100}) {
    const Ref<DLMask> mask = DLMaskCreate(pool, width, 24);
    ASSERT_NE(mask, nullptr);
    // The leftmost pixel is the top bit of its word: x = 0 reads bit 31 and x = 33 reads bit 30 of
    // the second word.
    const auto pixel = [&](int x, int y) { return mask->data[y * mask->rowWords() + x / 32] >> (31 - x % 32) & 1; };
    for (int y = 0; y < mask->height; ++y) {
      uint32_t* row = mask->data + y * mask->rowWords();
      // Sets the bits after the last column: width 33 gives 0x7FFFFFFF, which leaves just column
      // 32 clear. A multiple of 32 has to be skipped, since a shift by 0 would fill 32 real
      // columns.
      if (width % 32 != 0 && y % 2 == 1) row[mask->rowWords() - 1] = ~0u >> width % 32;  // Padding.
      // Two stretches of up to nine pixels may touch or overlap, so the expected ones are read
      // back from the bits and not noted here. Two a row also stay below the limit at which Spans
      // gives none.
      for (int stretch = 0; stretch < 2; ++stretch) {
        const int x0 = static_cast<int>(random() % width);
        const int x1 = std::min<int>(width - 1, x0 + static_cast<int>(random() % 9));
        for (int x = x0; x <= x1; ++x) row[x / 32] |= 0x80000000u >> x % 32;
      }
    }
    std::vector<std::array<int, 3>> expected, found;
    for (int y = 0; y < mask->height; ++y) {
      for (int x = 0; x < width; ++x) {
        // A set pixel without a set left neighbour opens a stretch, and the next line moves its
        // end along. Column 0 counts as having no neighbour, so a stretch never runs on from the
        // row above and back() always belongs to this row.
        if (pixel(x, y) && (x == 0 || !pixel(x - 1, y))) expected.push_back({y, x, x});
        if (pixel(x, y)) expected.back()[2] = x;
      }
    }
    const DLMaskSpans spans = mask->Spans(pool);
    ASSERT_NE(spans.spans, nullptr) << width;
    for (int y = 0; y < mask->height; ++y) {
      // The stretches of all rows lie in one array. Row y owns those from starts[y] up to but not
      // including starts[y + 1], so starts needs one entry more than there are rows, and an empty
      // row has two equal ones. Both x0 and x1 belong to the stretch.
      for (uint32_t i = spans.starts[y]; i < spans.starts[y + 1]; ++i) {
        found.push_back({y, spans.spans[i].x0, spans.spans[i].x1});
      }
    }
    EXPECT_EQ(found, expected) << width;
  }
  // 0xF0F0F0F0 has exactly four stretches and is kept; the extra bit in 0xF0F0F0F2 makes a fifth.
  // At width 20 the columns of 0xCCCC0FFF are 1100 four times and then 0000, so the twelve set
  // padding bits must not count as one more.
  const struct {
    int width;
    uint32_t bits;
    bool kept;
  } limits[] = {{32, 0xF0F0F0F0, true}, {32, 0xF0F0F0F2, false}, {20, 0xCCCC0FFF, true}, {32, 0x55555555, false}};
  for (const auto [width, bits, kept] : limits) {
    const Ref<DLMask> mask = DLMaskCreate(pool, width, 1);
    mask->data[0] = bits;
    EXPECT_EQ(mask->Spans(pool).spans != nullptr, kept) << std::hex << bits;
  }
}

TEST_F(DLRecords, TilesAreRepeatedToWholeWords) {
  const struct {
    DLTileGeometry in;
    // Width, height, phase and result. A width of 12 grows to 96, the least common multiple with
    // 32. A 32 wide tile with phase 4 is stacked eight times instead, to 40 rows, since 8 * 4 is a
    // full width and the phase drops out. The result is 0 if nothing had to change, 1 if the tile
    // grew and -1 if the repeated width would not fit in an int, in which case the tile keeps its
    // values.
    std::array<int, 4> out;
  } cases[] = {{{32, 5, 0}, {32, 5, 0, 0}},
               {{12, 5, 0}, {96, 5, 0, 1}},
               {{12, 5, 4}, {96, 5, 32, 1}},
               {{32, 5, 4}, {32, 40, 0, 1}},
               {{0x7FFFFFFF, 5, 0}, {0x7FFFFFFF, 5, 0, -1}}};
  // Bound by value, because the call changes the tile in place and the cases are const.
  for (auto [tile, expected] : cases) {
    const int result = ToNumber(DLPatternTileAlign(32, tile));
    EXPECT_EQ((std::array{tile.width, tile.height, tile.phase, result}), expected);
  }
}

TEST_F(DLRecords, FormatsAreNegotiated) {
  const auto image = [](ColorFormat target, ColorFormat proposal) {
    DLImageFormatQuery query{proposal};
    // kNone stands for no target here and picks the sink's own answer. DLQueryFormat itself
    // refuses kNone, at least for cells, as tested below.
    EXPECT_OK(target == kNone ? DLQueryFormatSink(query) : DLQueryFormat(target, query));
    return ToNumber(query.value);
  };
  EXPECT_EQ(image(kRGB8i32, kRGB8i24), 0x265C7u);
  EXPECT_EQ(image(kRGB8i32, kK8), 0x27C7u);
  EXPECT_EQ(image(kRGB8i32, kCMYK8), 0x267C7u);
  EXPECT_EQ(image(kNone, kK1), 7u);
  EXPECT_EQ(image(kNone, kRGB16i48), 0x26BC7u);

  DLCellFormatQuery cell;
  EXPECT_OK(DLQueryFormat(kCMYK1, cell));
  EXPECT_EQ(cell.value, kCMYK8);
  // The query carries its value from call to call. The first call turned it into kCMYK8, so asking
  // again finds nothing to change and says so with a status of its own, which a caller must not
  // take for a failure.
  EXPECT_EQ(DLQueryFormat(kCMYK1, cell), DLStatus::kUnchanged);
  EXPECT_EQ(DLQueryFormat(kNone, cell), DLStatus::kBadArgument);

  DLColorSpacesQuery spaces;
  // The sink answers with the source space, so it has none to give until the source is set. A kK8
  // target then clears the wanted space again, which shows that an earlier answer does not linger.
  EXPECT_EQ(DLQueryFormatSink(spaces), DLStatus::kBadArgument);
  spaces.source = Space(DLSpaceType::kSource);
  EXPECT_OK(DLQueryFormatSink(spaces));
  EXPECT_EQ(spaces.wanted, spaces.source);
  EXPECT_OK(DLQueryFormat(kK8, spaces));
  EXPECT_EQ(spaces.wanted, nullptr);
}

TEST_F(DLRecords, TrapezoidSlicesWalkLikeTheWhole) {
  std::mt19937 random(1);
  // Both ends are included.
  const auto between = [&](int low, int high) { return low + static_cast<int>(random() % (high - low + 1)); };
  for (int round = 0; round < 500; ++round) {
    // The fields are y, xl, xr, height, dxl and dxr. The right edge may start left of the left one
    // or cross it on the way down, which gives rows without a span.
    DLTrapezoid shape{between(-20, 20), between(-9, 9), between(-9, 30),
                      between(1, 130),  between(-2, 1), between(-2, 1)};
    std::vector<uint8_t> left(shape.stepBytes()), right(shape.stepBytes());
    for (auto* steps : {&left, &right}) std::generate(steps->begin(), steps->end(), [&] { return between(0, 255); });
    if (round % 4 == 0) {  // parallel edges
      shape.dxr = shape.dxl;
      right = left;
    }
    shape.leftSteps = left.data();
    shape.rightSteps = right.data();
    // Now and then the slice begins more than a word of steps below the top.
    const int32_t top = round % 3 == 0 ? shape.y + between(60, 130) : between(-25, 25);
    // The bounds may miss the shape altogether; then both lists have to stay empty.
    const PixelBox bounds{between(-30, 5), top, between(0, 40), top + between(0, 50)};

    std::vector<std::array<int, 3>> expected, walked;
    PixelBox edges{shape.xl, shape.y, shape.xr, shape.lastRow()};  // the leftmost left, the rightmost right
    // The plain walk to compare with: it starts at the top row and takes each step, also above and
    // below the bounds. The break comes before the edges move, so no step is read for the last
    // row.
    for (int y = shape.y, xl = shape.xl, xr = shape.xr;; ++y) {
      const PixelBox span = bounds.Intersect({xl, y, xr, y});
      if (!span.empty()) expected.push_back({y, span.x0, span.x1});
      edges = {std::min(edges.x0, xl), edges.y0, std::max(edges.x1, xr), edges.y1};
      if (y == shape.lastRow()) break;
      // Each row moves an edge by dxl or dxr and by one more pixel if its step bit is set. Bits
      // are found by the absolute row, lowest bit first: with shape.y = -3 the first one is bit 5
      // of byte 0, and row 0 reads bit 0 of byte 1. A slice can therefore keep the same step bytes
      // whatever row it starts on.
      xl += shape.dxl + (left[(y >> 3) - (shape.y >> 3)] >> (y & 7) & 1);
      xr += shape.dxr + (right[(y >> 3) - (shape.y >> 3)] >> (y & 7) & 1);
    }
    EXPECT_EQ(shape.Bounds(), edges);
    // The slice starts up to nine rows above the bounds, so the walk must still clip to them and
    // not rely on the slice's top.
    shape.Slice(bounds.y0 - between(0, 9), INT32_MAX).ForEachSpan(bounds, [&](int y, int x0, int x1) {
      walked.push_back({y, x0, x1});
    });
    ASSERT_EQ(walked, expected);
  }
  // It runs from row INT32_MIN for INT32_MAX rows, so its last row is -2, and the bounds from -10
  // to 10 see nine rows. Its edges already start at the int limits and move outwards by the
  // largest steps, so they must stay there and not wrap round.
  const DLTrapezoid huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX};
  int rows = 0;
  huge.ForEachSpan({0, -10, 9, 10}, [&](int, int x0, int x1) { rows += x0 == 0 && x1 == 9; });
  EXPECT_EQ(rows, 9);
  // Rows below the last coordinate are not walked.
  const DLTrapezoid bottom{INT32_MAX - 2, 0, 5, 10, 0, 0};
  rows = 0;
  bottom.ForEachSpan(PixelBox::Unbounded(), [&](int, int, int) { ++rows; });
  EXPECT_EQ(rows, 3);
}

TEST_F(DLRecords, LinkedClipsLetThroughWhatAllOfThemDo) {
  std::mt19937 random(2);
  const auto passes = [](const DLClip& clip, int x, int y) {
    if (!clip.box().Contains(x, y)) return false;
    // The word is counted from maskX but the bit from x itself, which works only while maskX is a
    // multiple of 32. The mask with 31 also gives the right bit for a negative x. The box is
    // tested first, so no word outside the mask is read.
    return !clip.hasMask() || (clip.maskRow(y)[(x - clip.maskX()) >> 5] >> (31 - (x & 31)) & 1);
  };
  for (int round = 0; round < 100; ++round) {
    const Ref<DLRenderer> target = DLNullCreate(context, kK1);
    // One flag a pixel for columns -40 to 159 and rows 0 to 19, which holds any box made below:
    // they reach from -40 to at most 149 and down to row 14.
    std::vector<bool> open(200 * 20, true);
    for (int depth = 0; depth < 3; ++depth) {
      const int x0 = static_cast<int>(random() % 90) - 40;
      const PixelBox box{x0, static_cast<int>(random() % 9), x0 + 20 + static_cast<int>(random() % 80), 12 + depth};
      const Ref<DLClip> clip = random() % 3 ? DLClipCreateMasked(pool, box) : DLClipCreate(pool, box);
      if (clip->hasMask())
        std::generate_n(clip->maskPixmap().plane[0].data, clip->maskPixmap().plane[0].size(), std::ref(random));
      // This has to run before the push. Pushing narrows the clip itself to what its parents let
      // through, so that afterwards the top clip alone answers for the whole stack, as the next
      // loop checks.
      for (int i = 0; i < 200 * 20; ++i) open[i] = open[i] && passes(*clip, i % 200 - 40, i / 200);
      ASSERT_OK(target->DLPushClip(clip));
      for (int i = 0; i < 200 * 20; ++i) ASSERT_EQ(passes(*clip, i % 200 - 40, i / 200), open[i]);
    }
  }
}

TEST_F(DLRecords, ClipStackRefusesStrangersAndUnwindsWithoutRecursion) {
  const Ref<DLRenderer> target = DLNullCreate(context, kK1);
  const Ref<DLClip> stranger = DLClipCreate(pool, {0, 0, 9, 9});
  // The clip gets a parent that is not on the target's stack, so the target must refuse it. The
  // count of 1 shows that a failed push keeps no reference.
  stranger->DLClipLinkParent(DLClipCreate(pool, {0, 0, 9, 9}));
  EXPECT_EQ(target->DLPopClip(), DLStatus::kClipStackEmpty);
  EXPECT_EQ(target->DLPushClip(stranger), DLStatus::kClipNotChild);
  EXPECT_EQ(stranger->refCount(), 1);

  DLRenderer* group = DLNullGroupCreate(*target, kK1);
  EXPECT_OK(group->DLPushClip(stranger));
  EXPECT_EQ(group->DLBeginGroup({}), group);
  EXPECT_EQ(group->DLEndGroup(), group);
  // The begin and end of a nested group give back the same renderer; the end that closes the group
  // itself gives back its target. The clip was never popped, so the count of 1 shows that the
  // group let go of it on ending.
  EXPECT_EQ(group->DLEndGroup(), target.get());
  EXPECT_EQ(stranger->refCount(), 1);

  // Each clip holds the one below it, and all go when the target does. If releasing one called the
  // release of the next, 300000 nested calls would exhaust the stack, so what is tested is that
  // the function returns.
  for (int i = 0; i < 300000; ++i) ASSERT_OK(target->DLPushClip(DLClipCreate(pool, {0, 0, 9, 9})));
}

TEST_F(DLRecords, ImagesAreSteppedInFourOrientations) {
  // The sample offset under each pixel, row by row, for samples 012 over 345. Unturned, the rows
  // are 001122 and 334455. One turn is counterclockwise: the box is 4 x 3 and its rows are 2255,
  // 1144 and 0033.
  const char* const expected[] = {"001122334455", "225511440033", "554433221100", "330044115522"};
  for (int turns = 0; turns < 4; ++turns) {
    const Ref<DLImage> image =
        AlphaImage(turns & 1 ? PixelBox{0, 0, 3, 2} : PixelBox{0, 0, 5, 1}, 3, {0, 1, 2, 3, 4, 5});
    image->quarterTurns = turns;
    std::string walked, addressed;
    for (int y = 0; y < image->pixmap.height; ++y) {
      // One walk is set up at the start of a row and moves on only when Advance reports a new
      // sample; the other is set up afresh at each pixel. Both must agree, or a row drawn from its
      // middle would differ from one drawn whole.
      DLImageSteps steps = DLImageStepSetup(*image, image->pixmap.plane[0], 0, y);
      for (int x = 0; x < image->pixmap.width; ++x) {
        walked += std::to_string(steps.offset);
        addressed += std::to_string(DLImageStepSetup(*image, image->pixmap.plane[0], x, y).offset);
        if (steps.x.Advance()) steps.offset += steps.x.step;
      }
    }
    EXPECT_EQ(walked, expected[turns]);
    EXPECT_EQ(addressed, expected[turns]);
  }
}

// Every pixel of every mark lies in one box, whose columns are whole words; on a wide band most of what the marks miss
// is in none.
TEST_F(DLRecords, AReachHoldsItsMarksInWholeWords) {
  std::mt19937 random(5);
  for (const PixelBox band : {PixelBox{0, 128, 5099, 255}, {0, 0, 40000, 0}, {64, 7, 100, 2000}}) {
    DLReach reach(band);
    std::vector<PixelBox> marks;
    for (int i = 0; i < 12; ++i) {
      // A mark starts inside the band but may run past its right or lower edge, which Add has to
      // bear.
      const int32_t x = band.x0 + random() % band.width(), y = band.y0 + random() % band.height();
      marks.push_back(PixelBox{x, y, x + static_cast<int32_t>(random() % 90), y + static_cast<int32_t>(random() % 40)});
      reach.Add(marks.back());
    }
    // The area starts a word and up to three rows inside the band, so some marks are cut or missed
    // by it. The minimum keeps the one-row band from giving an empty area.
    const PixelBox area{band.x0 + 32, band.y0 + std::min(3, band.height() - 1), band.x1, band.y1};
    std::vector<PixelBox> boxes;
    reach.ForEachBox(area, [&](const PixelBox& box) { boxes.push_back(box); });
    for (const PixelBox& box : boxes) {
      EXPECT_TRUE(area.Contains(box));
      EXPECT_TRUE(box.x0 % 32 == 0 && (box.x1 % 32 == 31 || box.x1 == area.x1));
    }
    for (const PixelBox& mark : marks) {
      const PixelBox seen = mark.Intersect(area);
      for (int32_t y = seen.y0; y <= seen.y1; ++y) {
        for (int32_t x = seen.x0; x <= seen.x1; ++x) {
          // Exactly one: none would lose a mark, and two would process the pixel twice.
          ASSERT_EQ(std::count_if(boxes.begin(), boxes.end(), [&](const PixelBox& box) { return box.Contains(x, y); }),
                    1);
        }
      }
    }
    int64_t visited = 0;
    for (const PixelBox& box : boxes) visited += int64_t{box.width()} * box.height();
    // The narrow band is just two word columns wide, so little can be left out there.
    if (band.width() > 1000) {
      EXPECT_LT(visited, int64_t{area.width()} * area.height() / 2);
    }
  }
}

// Of the cells that fills cover whole and that nothing reaches afterwards, a reader is spared all but one of each fill.
TEST_F(DLRecords, AReachSparesTheCellsOfAFillButOne) {
  constexpr PixelBox kBand{0, 0, 199, 31};  // Seven columns of cells by four rows; the last column is cut.
  struct Case {
    std::vector<PixelBox> fills, marks;
    PixelBox area;
    int64_t written, spared;         // Pixels.
    std::vector<PixelBox> before{};  // Marks ahead of the fills.
  };
  // Cells are 32 x 8 pixels, 256 in all, and 64 in the cut column. A fill from x = 5 covers no
  // cell of the first column whole, so those four are written along with one sample: 5 * 256. Of
  // the four small fills, three keep one of their two cells and spare the other, and the fourth is
  // written whole: 3 + 2 cells written, 3 spared.
  const Case cases[] = {
      {{kBand}, {}, kBand, 256, 200 * 32 - 256},                         // Up to the band's edges.
      {{{5, 0, 199, 31}}, {}, kBand, 5 * 256, 20 * 256 + 4 * 64 - 256},  // The first column is cut.
      {{kBand}, {{40, 9, 40, 9}}, kBand, 2 * 256, 200 * 32 - 2 * 256},   // Text over the fill.
      {{kBand}, {}, {32, 8, 199, 31}, 168 * 24, 0},                      // The sample lies outside.
      // A fourth fill at once is reached as any mark.
      {{{0, 0, 63, 7}, {64, 0, 127, 7}, {128, 0, 191, 7}, {0, 8, 63, 15}}, {}, kBand, 5 * 256, 3 * 256},
      // The same text before the fill and over it, also where other text came between.
      {{kBand}, {{40, 9, 41, 9}}, kBand, 2 * 256, 200 * 32 - 2 * 256, {{40, 9, 40, 9}}},
      {{kBand}, {{40, 9, 41, 9}}, kBand, 2 * 256, 200 * 32 - 2 * 256, {{40, 9, 40, 9}, {150, 20, 150, 20}}},
  };
  for (const Case& test : cases) {
    DLReach reach(kBand);
    // The order of these loops is part of the test: a mark counts against a fill only if it is
    // added after it.
    for (const PixelBox& mark : test.before) reach.Add(mark);
    for (const PixelBox& fill : test.fills) reach.AddFill(fill);
    for (const PixelBox& mark : test.marks) reach.Add(mark);
    const DLReach spared = reach.Spared(test.area);
    int64_t written = 0, uniform = 0;
    spared.ForEachBox(test.area, [&](const PixelBox& box) { written += int64_t{box.width()} * box.height(); });
    spared.ForEachUniform(test.area, [&](const PixelBox& box, int32_t x, int32_t y) {
      uniform += int64_t{box.width()} * box.height();
      int visits = 0;
      // The uniform box is to be filled from the pixel at x, y, so that pixel must itself be in
      // what the reader writes, and only once.
      spared.ForEachBox(test.area, [&](const PixelBox& cells) { visits += cells.Contains(x, y); });
      EXPECT_EQ(visits, 1);
    });
    EXPECT_EQ(written, test.written);
    EXPECT_EQ(uniform, test.spared);
    EXPECT_EQ(spared.spares(), test.spared > 0);
  }
}

// An erase need not set the cells that a later fill or plain image covers whole, unless it comes after them.
TEST_F(DLRecords, AReachErasesWhatNoLaterMarkCovers) {
  constexpr PixelBox kBand{0, 0, 199, 31};  // As above.
  enum Kind { kMark, kCover, kFill, kErase };
  struct Case {
    std::vector<std::pair<Kind, PixelBox>> marks;
    int64_t erased, covered;  // Pixels.
  };
  // The last two cases differ in order. An erase after the cover makes the whole band erased, not
  // just the cell it touches; an erase before it leaves the one covered cell as covered.
  const Case cases[] = {
      {{{kCover, {0, 0, 63, 15}}}, 0, 4 * 256},
      {{{kCover, {5, 0, 70, 15}}}, 4 * 256, 2 * 256},  // Only the middle column is whole.
      {{{kCover, {192, 0, 199, 7}}}, 0, 64},           // The cut cell is whole at the band's edge.
      {{{kMark, {0, 0, 63, 15}}, {kCover, {0, 0, 31, 7}}}, 3 * 256, 256},
      {{{kFill, kBand}, {kMark, {40, 9, 40, 9}}}, 0, 200 * 32},    // Text over a fill.
      {{{kCover, kBand}, {kErase, {40, 9, 40, 9}}}, 200 * 32, 0},  // A later erase sets all.
      {{{kErase, {40, 9, 40, 9}}, {kCover, {32, 8, 63, 15}}}, 0, 256},
  };
  for (const Case& test : cases) {
    DLReach reach(kBand);
    for (const auto& [kind, box] : test.marks) {
      switch (kind) {
        case kMark: reach.Add(box); break;
        case kCover: reach.AddCover(box); break;
        case kFill: reach.AddFill(box); break;
        case kErase: reach.AddErase(box); break;
      }
    }
    // The erased and the covered cells part the reached ones between them, in a reader's reach too.
    const DLReach spared = reach.Spared(kBand);
    for (const DLReach* each : {&std::as_const(reach), &spared}) {
      std::vector<int> times(200 * 32);
      const auto count = [&](int step) {
        // The step is captured by value, since the returned function outlives this call's
        // parameter.
        return [&, step](const PixelBox& box) {
          for (int32_t y = box.y0; y <= box.y1; ++y) {
            for (int32_t x = box.x0; x <= box.x1; ++x) times[y * 200 + x] += step;
          }
        };
      };
      int64_t erased = 0, covered = 0;
      each->ForEachErased(kBand, [&](const PixelBox& box) { erased += int64_t{box.width()} * box.height(); });
      each->ForEachCovered(kBand, [&](const PixelBox& box) { covered += int64_t{box.width()} * box.height(); });
      each->ForEachBox(kBand, count(1));
      each->ForEachErased(kBand, count(-1));
      each->ForEachCovered(kBand, count(-1));
      // Each reached pixel adds one and each erased or covered one takes it away. Zero throughout
      // means that no pixel is in both sets, in neither, or outside the reach.
      EXPECT_TRUE(std::all_of(times.begin(), times.end(), [](int n) { return n == 0; }));
      // The totals are given for the full reach; a reader's has fewer cells where a fill is
      // spared.
      if (each == &reach) {
        EXPECT_EQ(erased, test.erased);
        EXPECT_EQ(covered, test.covered);
      }
    }
  }
}

TEST_F(DLRecords, SoftMaskPiecesAreFoundByBand) {
  const Ref<DLImage> pieces[] = {AlphaImage({0, 100, 0, 127}, 1, {0}), AlphaImage({0, 128, 0, 200}, 1, {0})};
  // The arguments are a band number and the band height: rows 100 to 127 lie in band 0, rows 128
  // to 200 in band 1, and band 2 has no piece. A single mask used as a list is found for any band,
  // even one its box does not touch.
  EXPECT_EQ(DLMaskListFind(pieces, 0, 128), &pieces[0]);
  EXPECT_EQ(DLMaskListFind(pieces, 1, 128), &pieces[1]);
  EXPECT_EQ(DLMaskListFind(pieces, 2, 128), nullptr);
  EXPECT_EQ(DLMaskListFind(DLSoftMaskListOf(pieces[0]), 2, 128), &pieces[0]);
}

TEST_F(DLRecords, AlphaIsClassified) {
  const auto classify = [&](const std::vector<uint8_t>& samples, DLAlphaTest test) {
    return DLAlphaClassify(context, AlphaImage({0, 0, 1, 1}, 2, samples)->pixmap.plane[0], test);
  };
  EXPECT_EQ(classify({0, 0, 0, 0}, DLAlphaTest::kFull), DLStatus::kAllZero);
  EXPECT_EQ(classify({255, 255, 255, 255}, DLAlphaTest::kFull), DLStatus::kAllOnes);
  EXPECT_EQ(classify({0, 0, 0, 255}, DLAlphaTest::kFull), DLStatus::kOk);
  EXPECT_EQ(classify({0, 0, 0, 1}, DLAlphaTest::kFull), DLStatus::kPartialAlpha);
  // The quick test only tells partial alpha from the rest, so samples that are all zero give kOk
  // here and not kAllZero.
  EXPECT_EQ(classify({0, 0, 0, 0}, DLAlphaTest::kQuick), DLStatus::kOk);
  EXPECT_EQ(classify({0, 254, 0, 0}, DLAlphaTest::kQuick), DLStatus::kPartialAlpha);
  // The bytes after a row's samples are none of them.
  std::vector<uint8_t> padded = {255, 255, 7, 255, 255, 7};
  // Two samples a row but three bytes from row to row, so the 7s are padding, and padded[4] below
  // is the last sample of the second row.
  DLPixmapPlane rows{2, 2, 3, DLPlaneId::kAlpha};
  rows.data = padded.data();
  EXPECT_EQ(DLAlphaClassify(context, rows, DLAlphaTest::kFull), DLStatus::kAllOnes);
  padded[4] = 254;
  EXPECT_EQ(DLAlphaClassify(context, rows, DLAlphaTest::kFull), DLStatus::kPartialAlpha);

  DLPixmapPlane produced{2, 2, 2, DLPlaneId::kAlpha};
  // This plane has no data, only a producer to supply it. Its failure must come back as it is and
  // not as a class of alpha.
  produced.producer = [](DLContext&, const DLPixmapPlane&, uint8_t*) { return DLStatus::kProducerFailed; };
  EXPECT_EQ(DLAlphaClassify(context, produced, DLAlphaTest::kFull), DLStatus::kProducerFailed);
}

TEST_F(DLRecords, CoverageShowsTheSampleUnderEachPixel) {
  std::mt19937 random(1);
  std::vector<uint8_t> samples(70 * 70);
  // Either zero or a single bit at a random place, so a test of just the top bit, or for 255,
  // would miss covered samples.
  for (uint8_t& sample : samples) sample = random() % 2 << random() % 8;
  const PixelBox window{20, 8, 130, 90};
  // One pixel a sample, a scale that is no whole number, and a box that fills the whole window.
  for (const int side : {70, 100, 240}) {
    for (int turns = 0; turns < 4; ++turns) {
      const PixelBox box = PixelBox::FromSize(turns * 17, turns * 5, side, side);
      const Ref<DLImage> image = AlphaImage(box, 70, samples);
      image->quarterTurns = turns;
      const DLPixmapPlane& alpha = image->pixmap.plane[0];
      PoolBuffer<uint8_t> bits;
      DLPixmapPlane mask;
      ASSERT_OK(DLImageCoverage(context, *image, window, bits, mask));
      for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) {
          const int dx = window.x0 + x - box.x0, dy = window.y0 + y - box.y0;
          // The box is tested first, because outside it the step set-up would give an offset
          // beyond the samples.
          const bool covered =
              box.Contains(box.x0 + dx, box.y0 + dy) && alpha.data[DLImageStepSetup(*image, alpha, dx, dy).offset];
          // The mask's first bit is the window's left column, 20, and not a column that is a
          // multiple of 32.
          ASSERT_EQ(mask.wordRow(y)[x / 32] << x % 32 >> 31, covered) << side << ", " << turns;
        }
      }
    }
  }
}

TEST_F(DLRecords, AnImageCoversWhereBothItsAlphaAndItsMaskDo) {
  uint32_t maskWords[] = {0xF0F0F0F0, 0xFF000000, 0x12345678, 0x9A000000};
  // Four samples over 40 mask columns, ten each. The first is 0 and shuts out columns 0 to 9,
  // hence the test for column 10 below; the 9 counts as covered like the 255s.
  uint8_t alpha[] = {0, 9, 255, 255};
  for (const int scale : {1, 3}) {
    const Ref<DLImage> image = MakeRef<DLImage>(pool);
    image->pixmap.SetBox(PixelBox::FromSize(5, 0, 40 * scale, 2 * scale));
    image->pixmap.AddPlane(DLBitPlane(DLPlaneId::kMask, 40, 2, reinterpret_cast<uint8_t*>(maskWords)));
    image->pixmap.AddPlane({4, 1, 4, DLPlaneId::kAlpha, alpha});
    for (const int left : {0, 19}) {
      DLPixmap covered;
      covered.SetBox({left, 0, 130, 2 * scale - 1});
      PoolBuffer<uint8_t> bits;
      ASSERT_OK(DLImageCoverage(context, *image, covered.box(), bits, covered.AddPlane({})));
      for (int y = 0; y < covered.height; ++y) {
        for (int x = left; x <= 130; ++x) {
          // Rounds down, so that pixels left of the image get negative columns: at scale 3, x = 4
          // gives -1 where plain division gives 0. For x = 40 it gives 11, which is set in
          // 0xF0F0F0F0.
          const int column = FloorDiv(x - 5, scale);
          const bool expected =
              column >= 10 && column < 40 && maskWords[y / scale * 2 + column / 32] << column % 32 >> 31;
          ASSERT_EQ(SampleAt(covered, x, y), expected) << x << ", " << y << " at scale " << scale;
        }
      }
    }
  }
}

TEST_F(DLRecords, AlphaBecomesAClipAndTags) {
  const Ref<DLImage> image = AlphaImage({58, 5, 67, 6}, 5, {0, 255, 255, 0, 7});
  Ref<DLClip> clip;
  ASSERT_OK(DLClipFromImage(context, *image, {0, 0, 99, 5}, clip));
  // The clip's columns grow to whole words, 58 to 67 becoming 32 to 95, while its rows are cut to
  // the bounds. Each sample is two pixels wide, so 60 to 63 and 66 to 67 are open: the sample 7
  // opens the clip just as 255 does.
  EXPECT_EQ(clip->box(), (PixelBox{32, 5, 95, 5}));
  EXPECT_EQ(Digits(clip->maskPixmap(), 5, 56, 69), "00001111001100");
  for (const PixelBox& apart : {PixelBox{0, 7, 99, 9}, PixelBox{68, 0, 99, 9}}) {
    EXPECT_EQ(DLClipFromImage(context, *image, apart, clip), DLStatus::kEmptyClip);
    // The clip from the call above must not survive a failed one.
    EXPECT_EQ(clip, nullptr);
  }

  std::vector<uint8_t> alpha(35, 255);
  std::copy_n(std::array<uint8_t, 6>{0, 0, 128, 200, 255, 7}.begin(), 6, alpha.begin());
  alpha[34] = 254;
  // Lone samples of 1, 32, 4 and 128 among full ones, so that partial alpha is found whatever bit
  // is set and wherever in a run it lies.
  for (const int x : {16, 21, 26, 31}) alpha[x] = static_cast<uint8_t>(1 << x % 8);
  const DLOwnedPixmap tags = Raster(kTags, {32, 9, 66, 9}, 0xFF);
  ASSERT_OK(
      DLTagPlaneFromAlpha(context, AlphaImage({}, 35, alpha)->pixmap.plane[0], tags, DLObjectKind::kBlendedImage));
  // Partial samples are tagged 1. Pixels with alpha 0 or 255 read 3, which is also what the raster
  // was filled with.
  EXPECT_EQ(Digits(tags, 9, 32, 66), "33113133333333331333313333133331331");
}

// Packed pixels are reversed eight and four at a time, and the last four again from the row's end, short rows one by
// one; every length comes out as the plain loop has it, and nothing past the last pixel is written.
TEST_F(DLRecords, RgbIsReversedIntoPaddedPixelsAtEveryLength) {
  std::mt19937 random(7);
  for (int count = 0; count <= 40; ++count) {
    std::vector<uint8_t> source(3 * count);
    for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
    // Four bytes more than the pixels need; they must still hold 0xA5 afterwards. With a count of
    // 0 they are all there is.
    std::vector<uint8_t> reversed(4 * count + 4, 0xA5);
    DLReverseRgb(source.data(), 3, reversed.data(), 4, count);
    std::vector<uint8_t> expected(4 * count + 4, 0xA5);
    for (int x = 0; x < count; ++x) {
      expected[4 * x] = source[3 * x + 2];
      expected[4 * x + 1] = source[3 * x + 1];
      expected[4 * x + 2] = source[3 * x];
      expected[4 * x + 3] = 0;
    }
    EXPECT_EQ(reversed, expected) << count;
  }
}

}  // namespace
}  // namespace inkcount
