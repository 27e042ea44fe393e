// The page's own answers: copy-out requests, shortcuts, limits, statistics and memory.
#include <functional>

#include "tests/dl/page_colors.h"

namespace inkcount {
namespace {

using enum ColorFormat;
using DLObjectKind::kGraphics, DLObjectKind::kImage, DLObjectKind::kText;

// A failed ASSERT in a helper only leaves that helper, so the test body goes on with the page as
// it then stands.
class DLPages : public DLTest {
 protected:
  // Replaces the current page, so a test may begin several in turn. Blending hangs on colors
  // alone: with it the context's transparency is on and the page gets its spaces, without it both
  // are missing. The paper is set just before the erase, which paints with the colour in force.
  void Begin(ColorFormat format, const DLColor& paper, const PageColors* colors = nullptr, int32_t bandHeight = 16) {
    context.transparency = colors != nullptr;
    page = DLPageCreate(context, {format, kBox.width(), kBox.height(), bandHeight, colors ? colors->device : nullptr,
                                  colors ? colors->source : nullptr, colors ? colors->blend : nullptr});
    ASSERT_OK(page->DLSetPaintMode(DLPaintMode::kCovering));
    if (colors) {
      ASSERT_OK(page->DLSetColorTransform(colors->transform(DLObjectKind::kGraphics)));
    }
    ASSERT_OK(page->DLSetColor(paper));
    ASSERT_OK(page->DLErase());
  }

  void Fill(const DLColor& color, const PixelBox& box) {
    ASSERT_OK(page->DLSetColor(color));
    ASSERT_OK(page->DLFillRect(box));
  }

  std::string Finish(DLStatus expected = DLStatus::kOk) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(page->DLFinish(), expected);
    return testing::internal::GetCapturedStdout();
  }

  // The buffer starts as 0x5A bytes, so that a pixel the page failed to write does not pass for
  // black or white.
  DLOwnedPixmap Copy(ColorFormat format, const PixelBox& box = kBox, DLStatus expected = DLStatus::kOk) {
    DLOwnedPixmap copy = Raster(format, box, 0x5A);
    EXPECT_EQ(page->DLCopyOut(copy), expected);
    return copy;
  }

  PixelBox Marks(const PixelBox& area = kBox) {
    DLMarksQuery query{area};
    EXPECT_OK(page->DLQuery(query));
    return query.value;
  }

  // Corners are inclusive, 0 to 69 across and 0 to 39 down. With the default 16 rows the bands
  // begin at rows 0, 16 and 32, and the last one has only 8 rows.
  static constexpr PixelBox kBox = PixelBox::FromSize(0, 0, 70, 40);
  static constexpr DLColor kWhite = {255, 255, 255};

  Ref<DLRenderer> page;
};

TEST_F(DLPages, BlackPagesAreExpandedToRgb) {
  for (const ColorFormat format : {kK8, kK1}) {
    Begin(format, {0});
    Fill({255}, {33, 1, 33, 1});
    Fill({200}, {34, 1, 34, 1});
    const DLOwnedPixmap copy = Copy(kRGB8i32);
    // Ink 200 comes out as 255 - 200 = 55, which is 0x37 in each colour byte. On the page of one
    // bit it counts as a set bit and gives black.
    EXPECT_THAT(std::span(copy.plane[0].wordRow(1) + 32, 3), ElementsAre(0xFFFFFF, 0, format == kK8 ? 0x373737 : 0));

    // Both marks lie in row 1, so rows 16 to 39 have no ink and are uniform in the page's own
    // format. In RGB the same rows are white, so the all-zero answer would be wrong there. Row 23
    // of that copy is page row 39.
    Copy(format, {0, 16, 69, 39}, DLStatus::kAllZero);
    EXPECT_EQ(Copy(kRGB8i32, {0, 16, 69, 39}).plane[0].wordRow(23)[69], 0xFFFFFFu);
    Begin(format, {255});
    Copy(kRGB8i32, kBox, DLStatus::kAllZero);
  }
}

TEST_F(DLPages, UniformPlanesAreNotRendered) {
  Begin(kCMYK8, {0, 0, 0, 255});
  Fill({0, 0, 0, 255}, {0, 0, 9, 9});
  DLOwnedPixmap all = Copy(kCMYK8);
  // Asked for alone, the first three planes are all 0 and the fourth is all 255. Together they are
  // not uniform, which is why the request above was written out.
  for (int i = 0; i < 4; ++i) {
    DLPixmap one = all;
    one.planeCount = 1;
    one.plane[0] = all.plane[i];
    EXPECT_EQ(page->DLCopyOut(one), i < 3 ? DLStatus::kAllZero : DLStatus::kAllOnes);
  }
  // The fill ends at row 9, inside the first band. The answer is therefore about the rows asked
  // for and not about whole bands.
  Copy(kTags, {0, 10, 69, 39}, DLStatus::kAllZero);

  for (const bool cyan : {false, true}) {
    if (cyan) Fill({9, 0, 0, 0}, {0, 39, 0, 39});
    DLBlackOnlyQuery blackOnly;
    DLNeutralQuery neutral;
    EXPECT_OK(page->DLQuery(blackOnly));
    EXPECT_OK(page->DLQuery(neutral));
    EXPECT_EQ(blackOnly.value, !cyan);
    EXPECT_EQ(neutral.value, !cyan);
  }
}

TEST_F(DLPages, RequestsThatDoNotFitAreRefused) {
  Begin(kRGB8i32, {1, 2, 3});
  // The page ends at x 69, yet 64 to 95 is accepted, 95 being the last column of the third group
  // of 32. In the list below, x 96 goes too far, a left edge of 1 is off that grid, and -32 is on
  // it but before the page.
  Copy(kRGB8i32, {64, 39, 95, 39});
  for (const PixelBox& box : {PixelBox{0, 32, 69, 40}, {0, -1, 69, 5}, {0, 0, 96, 5}, {1, 0, 69, 5}, {-32, 0, 69, 5}}) {
    Copy(kRGB8i32, box, DLStatus::kBadArgument);
  }
  Copy(kK8, kBox, DLStatus::kBadArgument);

  const DLOwnedPixmap good = Raster(kTags, kBox);
  void (*const faults[])(DLPixmapPlane&) = {
      [](DLPixmapPlane& p) { p.rowBytes -= 4; }, [](DLPixmapPlane& p) { --p.height; },
      [](DLPixmapPlane& p) { p.data = nullptr; }, [](DLPixmapPlane& p) { p.id = DLPlaneId::kRgb; }};
  for (const auto fault : faults) {
    DLPixmap bad = good;
    fault(bad.plane[0]);
    EXPECT_EQ(page->DLCopyOut(bad), DLStatus::kBadArgument);
  }
}

TEST_F(DLPages, UntouchedBandsHearOfNothing) {
  const PageColors colors(context, kRGB8i32);
  Begin(kRGB8i32, kWhite, &colors);
  const uint64_t before = pool.attempts();
  for (int i = 0; i < 1000; ++i) {
    ASSERT_OK(page->DLSetColorTransform(colors.transform(i & 1 ? kText : kImage)));
    ASSERT_OK(page->DLSetAlpha(static_cast<uint8_t>(i)));
    ASSERT_OK(page->DLSetColor({static_cast<uint8_t>(i)}));
    page->DLBeginGroup({});
    page->DLEndGroup();
  }
  EXPECT_EQ(pool.attempts(), before);
  EXPECT_TRUE(Marks().empty());

  ASSERT_OK(page->DLPushClip(DLClipCreate(pool, {5, 10, 200, 20})));
  Fill({}, {0, 12, 90, 39});
  // The clip leaves rows 10 to 20 from x 5, the fill rows 12 to 39, and the page ends at x 69.
  // Asking for rows 16 to 31 then moves the top of the answer from 12 to 16.
  EXPECT_EQ(Marks(), (PixelBox{5, 12, 69, 20}));
  EXPECT_EQ(Marks({0, 16, 69, 31}), (PixelBox{5, 16, 69, 20}));
  EXPECT_EQ(page->DLPushClip(DLClipCreate(pool, {0, 30, 9, 39})), DLStatus::kEmptyClip);
}

TEST_F(DLPages, AFullListIsRenderedAndGoesOnWithClipsAndTags) {
  const PageColors colors(context, kRGB8i32);
  Begin(kRGB8i32, kWhite);
  // To pass the bound below, a list that kept every fill could spend no more than 100000 / 5000 =
  // 20 bytes on each. It holds if the page renders its marks and lets them go.
  for (int i = 0; i < 5000; ++i) Fill({static_cast<uint8_t>(i)}, {0, 0, 0, 0});
  EXPECT_LT(pool.inUse(), 100000u);

  ASSERT_OK(page->DLPushClip(DLClipCreate(pool, {2, 0, 5, 0})));
  ASSERT_OK(page->DLSetColorTransform(colors.transform(kText)));
  Fill({1, 2, 3}, {0, 0, 3, 0});
  ASSERT_OK(page->DLSetObjectTag(kImage, 0));
  Fill({1, 2, 3}, {4, 0, 4, 0});
  // This transform was set before, but the tag has been changed by hand since. Setting it again
  // must bring the text tag back, or x 5 would read 1 instead of 2.
  ASSERT_OK(page->DLSetColorTransform(colors.transform(kText)));
  Fill({1, 2, 3}, {5, 0, 9, 0});
  // The clip lets x 2 to 5 through. Text is digit 2 and image digit 1, so the three fills give 22,
  // 1 and 2. Asking twice shows that a copy does not use up what was drawn.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Digits(Copy(kTags), 0, 0, 7), "00221200");
  EXPECT_EQ(SampleAt(Copy(kRGB8i32), 5, 0), 0x010203u);
}

TEST_F(DLPages, InvisibleMarksChangeNeitherPixelsNorTags) {
  const PageColors colors(context, kRGB8i32);
  // The second page has transparency off and still has to take alpha 0 and 255, though 128 would
  // be refused. The cast gives both items of the list one type, which the loop needs to deduce it.
  for (const PageColors* blend : {&colors, static_cast<const PageColors*>(nullptr)}) {
    Begin(kRGB8i32, kWhite, blend);
    ASSERT_OK(page->DLSetColorTransform(colors.transform(kText)));
    Fill({1, 2, 3}, {0, 0, 1, 0});
    ASSERT_OK(page->DLSetColorTransform(colors.transform(kGraphics)));
    ASSERT_OK(page->DLSetAlpha(0));
    Fill({}, kBox);
    page->DLBeginGroup({});
    ASSERT_OK(page->DLSetAlpha(255));
    Fill({}, kBox);
    page->DLEndGroup();
    Finish();
    EXPECT_EQ(Digits(Copy(kTags), 0, 0, 3), "2200");
    EXPECT_EQ(SampleAt(Copy(kRGB8i32), 1, 0), 0x010203u);
  }
}

// The first band is composited and the second painted through the filter; on a gray page both convert.
TEST_F(DLPages, BothRoutesOfABlendedPageGiveTheSameInk) {
  const PageColors colors(context, kK8);
  Begin(kK8, kWhite, &colors);
  Fill({100, 100, 100}, {0, 0, 9, 31});
  ASSERT_OK(page->DLSetAlpha(128));
  Fill({}, {5, 0, 19, 0});
  Copy(kK8, kBox, DLStatus::kOutOfMemory);  // Not before the page is finished.
  Finish();

  const DLOwnedPixmap ink = Copy(kK8);
  EXPECT_NEAR(SampleAt(ink, 0, 15), colors.Ink(100), 1);
  EXPECT_EQ(SampleAt(ink, 0, 16), colors.Ink(100));
  // Black at alpha 128 over white leaves 255 - 128 = 127. The blended pixels are tagged 1, as an
  // image, so the image transform decides their ink.
  EXPECT_NEAR(SampleAt(ink, 15, 0), colors.Ink(127, kImage), 1);
  EXPECT_EQ(SampleAt(ink, 69, 0), 0u);
  EXPECT_EQ(Digits(Copy(kTags), 0, 3, 20), "331111111111111110");
}

TEST_F(DLPages, CompositedBandsDoNotStayInMemory) {
  const PageColors colors(context, kRGB8i32);
  Begin(kRGB8i32, kWhite, &colors, 4);
  ASSERT_OK(page->DLSetAlpha(128));
  Fill({}, kBox);
  Finish();
  Copy(kRGB8i32, {0, 0, 69, 3});
  // Measured after the first band, since whatever that copy leaves behind is allowed. The nine
  // other bands must add nothing to it.
  const size_t afterOneBand = pool.inUse();
  Copy(kRGB8i32);
  EXPECT_EQ(pool.inUse(), afterOneBand);
}

TEST_F(DLPages, TransparencyNeedsToBeOnAndGroupsAreLimited) {
  Begin(kRGB8i32, kWhite);
  EXPECT_EQ(page->DLSetAlpha(128), DLStatus::kFatal);
  EXPECT_EQ(page->DLSetSoftMask(DLSoftMaskListOf(AlphaImage(kBox, 1, {0})), 0), DLStatus::kFatal);
  EXPECT_EQ(page->DLPopClip(), DLStatus::kClipStackEmpty);

  for (int i = 0; i < 31; ++i) ASSERT_EQ(page->DLBeginGroup({}), page.get());
  EXPECT_EQ(page->DLBeginGroup({}), nullptr);
  // Finishing with groups open is refused and prints no statistics. The page stays usable, for all
  // 31 groups can still be closed.
  EXPECT_EQ(Finish(DLStatus::kGroupsOpen), "");
  for (int i = 0; i < 31; ++i) ASSERT_EQ(page->DLEndGroup(), page.get());
  testing::internal::CaptureStdout();
  EXPECT_EQ(page->DLEndGroup(), nullptr);
  EXPECT_THAT(testing::internal::GetCapturedStdout(),
              testing::StartsWith("DLPageEndGroup with no matching begin group"));
  EXPECT_EQ(DLPageCreate(context, {kK8, 0, 5}), nullptr);
}

TEST_F(DLPages, ALostMarkFailsThePageForGood) {
  Begin(kRGB8i32, kWhite);
  pool.FailOnce(0);
  DLStatus status = DLStatus::kOk;
  while (!Failed(status)) status = page->DLFillSpan(0, 0, 0);
  // Only one allocation was refused and row 20 lies in another band, yet the failure holds for the
  // whole page, because the picture would lack the lost mark.
  EXPECT_EQ(page->DLFillSpan(20, 0, 0), DLStatus::kOutOfMemory);
  Finish(DLStatus::kOutOfMemory);
  Copy(kTags, kBox, DLStatus::kOutOfMemory);
}

TEST_F(DLPages, AGroupThatCannotReachItsBandIsReported) {
  const PageColors colors(context, kRGB8i32);
  std::string printed;
  for (int failing = 0; failing < 3; ++failing) {
    Begin(kRGB8i32, kWhite, &colors);
    // The groups wait for the first mark, which has to open them in its band. Each pass refuses
    // another of the next three allocations, and the output is joined because one pass need not
    // print both messages.
    for (int depth = 0; depth < 20; ++depth) page->DLBeginGroup({});
    pool.FailOnce(failing);
    testing::internal::CaptureStdout();
    EXPECT_NE(page->DLFillSpan(0, 0, 0), DLStatus::kOk);
    printed += testing::internal::GetCapturedStdout();
  }
  EXPECT_THAT(printed, testing::HasSubstr("FATAL: DLPageNMflush failed!\n"));
  EXPECT_THAT(printed, testing::HasSubstr("DLPageNMflush fatal error, DLBeginGroup returned NULL\n"));
}

TEST_F(DLPages, OnlyAPageThatBlendsTakesColorsInTheirOwnSpace) {
  const PageColors colors(context, kK8);
  for (const bool blends : {false, true}) {
    Begin(kK8, kWhite, blends ? &colors : nullptr);
    DLColorSpacesQuery spaces{.source = colors.source};
    // The enabled flag starts as the opposite of the expected answer, so a query that the page
    // passed over would be noticed.
    DLColorStateQuery state{.capable = true, .enabled = blends};
    DLColorTransformQuery transform;
    DLDeepImagesQuery deep;
    for (const DLQueryRef query : std::initializer_list<DLQueryRef>{spaces, state, transform, deep}) {
      EXPECT_OK(page->DLQuery(query));
    }
    EXPECT_EQ(spaces.wanted, blends ? colors.source : nullptr);
    EXPECT_EQ(spaces.blend, blends ? colors.blend : nullptr);
    EXPECT_EQ(spaces.output, blends ? colors.device : nullptr);
    EXPECT_EQ(state.enabled, !blends);
    EXPECT_EQ(transform.value, blends ? colors.transform(kGraphics) : nullptr);
    EXPECT_TRUE(deep.value);
    DLShapeBoxQuery unknown;
    EXPECT_EQ(page->DLQuery(unknown), DLStatus::kBadArgument);
    EXPECT_EQ(page->DLReclaimMemory(~0u, 1), DLStatus::kNothingDone);
  }
}

// An erase leaves the cells that a later opaque fill or plain image covers whole to that mark. Each scene is drawn on
// the page and straight into one renderer, and every tagged pixel must agree, however the page is asked.
TEST_F(DLPages, CellsThatAMarkCoversAreLeftToIt) {
  constexpr DLColor kBlack = {0, 0, 0}, kRed = {255, 0, 0};
  // Stretches a picture of 7 by 5 pixels over the box. The raster code is put back afterwards but
  // the object tag is not, which is why fill below sets its own.
  const auto image = [&](DLRenderer& target, const PixelBox& box) {
    Ref<DLImage> picture = MakeRef<DLImage>(pool);
    DLOwnedPixmap& pixmap = picture->pixmap;
    pixmap.SetBox(box);
    DLCellFormatQuery deep{kNone};
    ASSERT_OK(DLQueryFormat(kRGB8i32, deep));
    pixmap.colorFormat = deep.value;
    ASSERT_OK(DLPixmapInitPlanes(pixmap, 7, 5, DLRowBytes(deep.value, 7)));
    ASSERT_OK(pixmap.Allocate(pool));
    for (size_t i = 0; i < pixmap.plane[0].size(); ++i) pixmap.plane[0].data[i] = static_cast<uint8_t>(i * 37);
    ASSERT_OK(target.DLSetObjectTag(kImage, 0));
    ASSERT_OK(target.DLSetROP(kRopCopySource));
    ASSERT_OK(target.DLDrawImage(std::move(picture)));
    ASSERT_OK(target.DLSetROP(kRopPaint));
  };
  const auto fill = [](DLRenderer& target, const DLColor& color, const PixelBox& box) {
    ASSERT_OK(target.DLSetObjectTag(kGraphics, 0));
    ASSERT_OK(target.DLSetColor(color));
    ASSERT_OK(target.DLFillRect(box));
  };
  using Scene = std::function<void(DLRenderer&)>;
  const Scene scenes[] = {
      // Paper painted white again, and once more, and a mark on it. The change of kind keeps the list from dropping
      // the first fill.
      [&](DLRenderer& target) {
        fill(target, kWhite, kBox);
        fill(target, kWhite, kBox);
        fill(target, kBlack, {40, 3, 41, 20});
      },
      [&](DLRenderer& target) {
        // The image stops at x 63 and row 33, so the erase must still show to its right and, in
        // the third band, below it.
        image(target, {0, 0, 63, 33});
      },
      [&](DLRenderer& target) {
        image(target, {0, 0, 63, 33});
        fill(target, kWhite, {0, 0, 69, 15});
      },
      // A later erase under a clip sets what the image covered.
      [&](DLRenderer& target) {
        image(target, {0, 0, 63, 33});
        ASSERT_OK(target.DLPushClip(DLClipCreate(pool, {10, 2, 50, 30})));
        ASSERT_OK(target.DLSetColor(kRed));
        ASSERT_OK(target.DLErase());
        ASSERT_OK(target.DLPopClip());
      },
  };
  for (const DLColor& paper : {kWhite, kRed}) {
    for (const Scene& scene : scenes) {
      DLOwnedPixmap pixels = Raster(kRGB8i32, kBox), tags = Raster(kTags, kBox);
      for (DLOwnedPixmap* straight : {&pixels, &tags}) {
        const Ref<DLRenderer> target = DLRenderCreate(context, *straight);
        ASSERT_OK(target->DLSetPaintMode(DLPaintMode::kCovering));
        ASSERT_OK(target->DLSetColor(paper));
        ASSERT_OK(target->DLErase());
        scene(*target);
      }
      Begin(kRGB8i32, paper);
      scene(*page);
      Finish();
      // As the counter asks, band by band, and as a whole.
      for (const PixelBox& asked : {PixelBox{0, 0, 69, 15}, {0, 16, 69, 31}, {0, 32, 69, 39}, kBox}) {
        DLOwnedPixmap part = Raster(kRGB8i32, asked, 0x5A), partTags = Raster(kTags, asked, 0x5A);
        DLPixmap request = part;
        request.AddPlane(partTags.plane[0]);
        DLReach written(asked);
        ASSERT_OK(page->DLCopyOutCells(request, written));
        // Only the boxes reported as written are read, since the rest of the buffers may still
        // hold 0x5A.
        written.ForEachBox(asked, [&](const PixelBox& box) {
          for (int32_t y = box.y0; y <= box.y1; ++y) {
            for (int32_t x = box.x0; x <= box.x1; ++x) {
              ASSERT_EQ(SampleAt(partTags, x, y), SampleAt(tags, x, y)) << x << ", " << y;
              // A tag of 0 means that no mark gave the pixel a kind, and its colour is then not
              // compared.
              if (SampleAt(tags, x, y) != 0) {
                ASSERT_EQ(SampleAt(part, x, y), SampleAt(pixels, x, y)) << x << ", " << y;
              }
            }
          }
        });
      }
    }
  }
}

TEST_F(DLPages, TheStatisticsArePrintedOnce) {
  Begin(kRGB8i32, kWhite);
  for (int i = 0; i < 3; ++i) Fill({1}, kBox);
  Fill({}, kBox);
  const Ref<DLPatternCell> cell = MakeRef<DLPatternCell>(pool, 1, 1);
  ASSERT_OK(page->DLSetPattern(cell));
  ASSERT_OK(page->DLFillSpan(0, 0, 0));  // Dropped, since the cell is empty.
  cell->list = DLBuildCreate(context, kRGB8i32);
  ASSERT_OK(page->DLSetPattern(cell));
  ASSERT_OK(page->DLFillMask(DLMaskCreate(pool, 1, 1), 0, 0));

  const std::string table = Finish();
  // What stands between "Page " and the colon is not compared. Three fills of level 1 and the
  // erase from Begin make 4 solid marks, the fill with {} is the black one, and the mask is the
  // pattern.
  EXPECT_THAT(table, testing::StartsWith("\nPage "));
  EXPECT_THAT(table, testing::EndsWith(":\n"
                                       "Type      Solid     Gradient  Pattern   Black     Total     \n"
                                       "XLine     0         0         0         0         0         \n"
                                       "Rectangle 3         0         0         1         4         \n"
                                       "Trapezon  0         0         0         0         0         \n"
                                       "Character 0         0         1         0         1         \n"
                                       "Patch     0         0         0         0         0         \n"
                                       "Erase     1         0         0         0         1         \n"
                                       "Total     4         0         1         1         6         \n"));
  EXPECT_EQ(Finish(), "");
}

TEST_F(DLPages, TheHashAndTheSizesDoNotDependOnHowBandsAreHeld) {
  std::vector<uint32_t> hashes;
  for (const int32_t bandHeight : {1, 100}) {
    // The first page has 40 bands of one row, the second a single band, as 100 is more than its 40
    // rows. That second page is still current for the checks after the loop.
    Begin(kCMYK1, {}, nullptr, bandHeight);
    Fill({255, 0, 255, 0}, {3, 4, 50, 30});
    hashes.push_back(page->DLHash());
  }
  EXPECT_EQ(hashes[0], hashes[1]);
  Fill({0, 255, 0, 0}, {0, 0, 0, 0});
  EXPECT_NE(page->DLHash(), hashes[0]);

  DLBandBytesQuery bytes;
  EXPECT_OK(page->DLQuery(bytes));
  // The product comes first: 7000 / 8 = 875, where 70 / 8 alone would be cut to 8. The band counts
  // with the 100 rows asked for, not the 40 of the page.
  EXPECT_EQ(bytes.value, 100u * 70 / 8);
  EXPECT_EQ(page->DLGetInfo(DLInfoKind::kAlignedBandHeight), 128u);
  EXPECT_EQ(page->DLGetInfo(DLInfoKind::kColorFormat), ToNumber(kCMYK1));

  Begin(kGray8, kWhite);
  EXPECT_EQ(page->DLHash(), 0u);
}

}  // namespace
}  // namespace inkcount
