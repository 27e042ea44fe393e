// The filters and the special targets.
#include "xpsrip/dl/filter/filter.h"

#include "tests/dl/page_colors.h"
#include "xpsrip/dl/filter/probe_targets.h"

namespace inkcount {
namespace {

using enum ColorFormat;
using testing::StartsWith;
using DLFilters = DLTest;

// Exercises the renderers that stand between a page and its final target: colour conversion,
// object tags, the tee, pattern cells, shapes, insideness and hatch. Most tests put the filter
// before a CallLog, which records the calls that reach it as strings, or before a real renderer
// whose pixels are then read. State set on a filter, such as colour space, transform, alpha or
// soft mask, affects the calls after it, so the order of the calls is part of what is tested. Some
// tests make a target, a producer or the pool fail and check that the error comes back.
TEST_F(DLFilters, ColorsAndImagesAreConvertedAndTransparencyIsIgnored) {
  const PageColors colors(context, kK8);
  CallLog log(context, kK8);
  const Ref<DLRenderer> filter = DLColorConvertFilterCreate(Ref(&log), colors.device, colors.blend, {0, 10, 99, 19});
  // With no source space set yet, the colour goes through as it is and is logged as 9.
  EXPECT_OK(filter->DLSetColor({9}));
  EXPECT_OK(filter->DLSetColorSpace(colors.source));
  // Source and device need a transform, which is set on the next line. The refused colour leaves
  // no entry in the log.
  EXPECT_EQ(filter->DLSetColor({0, 0, 0}), DLStatus::kConversionFailed);
  EXPECT_OK(filter->DLSetColorTransform(colors.transform(DLObjectKind::kImage)));
  // Black in RGB becomes full ink: one component of 255, with zeros after it.
  EXPECT_OK(filter->DLSetColor({0, 0, 0}));
  EXPECT_OK(filter->DLSetShading({}));
  EXPECT_OK(filter->DLSetAlpha(3));
  // The filter returns itself for a group and passes nothing on; the log below has no entry for
  // shading or group.
  EXPECT_EQ(filter->DLBeginGroup({}), filter.get());

  const Ref<DLImage> image = MakeRef<DLImage>(pool, Raster(kRGB8i32, {5, 0, 7, 29}, 0xFF));
  // Makes the first pixel of row 10 black among white ones. That row is the first inside the
  // filter's box, which holds rows 10 to 19.
  std::fill_n(image->pixmap.plane[0].row(10), 4, 0);
  EXPECT_OK(filter->DLDrawImage(image));
  EXPECT_THAT(log.calls, ElementsAre("color 9 0 0", "color 255 0 0", "image"));
  // One byte a pixel now: the black pixel is full ink, its two white neighbours none.
  EXPECT_THAT(std::span(log.lastImage->pixmap.plane[0].row(10), 3), ElementsAre(255, 0, 0));

  // The samples no longer have the components of the source space, so the image must be refused.
  image->pixmap.colorFormat = kGray8;
  EXPECT_EQ(filter->DLDrawImage(image), DLStatus::kComponentMismatch);

  const Ref<DLPatternCell> cell = MakeRef<DLPatternCell>(pool, 2, 2);
  cell->list = DLBuildCreate(context, kK8);
  testing::internal::CaptureStdout();
  EXPECT_OK(filter->DLSetPattern(cell));
  EXPECT_THAT(testing::internal::GetCapturedStdout(), StartsWith("newPattern "));
  // The target gets a new cell that shares the recorded list of the old one. The filter prints a
  // line as it does so, which is captured above.
  EXPECT_NE(log.lastPattern, cell);
  EXPECT_EQ(log.lastPattern->list, cell->list);
}

// Keeps the last colour whole, with the bytes after its samples.
class LastColor final : public DLRenderer {
 public:
  // Both ways of setting a colour end in Keep, so a test must clear `last` between them to know
  // which one wrote it.
  explicit LastColor(DLContext& owner) : DLRenderer(owner, DLRendererKind::kNull, ColorFormat::kRGB8i32) {}
  DLStatus DLSetColor(const DLColor& color) override { return Keep(color); }
  DLStatus DLSetColorKeep(const DLColor& color) override { return Keep(color); }
  DLColor last{};

 private:
  DLStatus Keep(const DLColor& given) {
    last = given;
    return DLStatus::kOk;
  }
};

// A colour whose spaces share their id and format is copied in place; it must come out as the converter would give it,
// bytes after the samples and refusals included.
TEST_F(DLFilters, AColorBetweenSpacesOfOneKindComesOutAsConverted) {
  // Sixteen different non-zero bytes, so that a byte that is dropped, moved or zeroed can be told
  // apart.
  const DLColor given{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const auto space = [&](ColorFormat format, RMColorSpaceId id) {
    return DLColorSpaceCreate(context, DLSpaceType::kBlend, format, id, nullptr);
  };
  const auto convert = [](const DLColorSpace& from, const DLColorSpace& to, DLColor& color) {
    // The converter writes into a colour of zeros, so bytes beyond its samples are zero unless it
    // sets them. No transform is given, so pairs that need one must fail, and the filter must fail
    // with the same status.
    const DLColor source = std::exchange(color, {});
    return DLColorConvertPixels({from, to, nullptr}, source.data(), color.data(), 1);
  };
  for (const ColorFormat format : {kK1, kK8, kGray8, kTags, kCMY8, kRGB8i24, kRGB8i32, kRGB16i48, kCMYK8, kCMYK8i32}) {
    // The same format gives the plain copy; the other two give a change of depth or a refusal,
    // depending on the source.
    for (const ColorFormat other : {format, kRGB16i48, kK8}) {
      for (const bool through : {false, true}) {
        SCOPED_TRACE(testing::Message() << ToNumber(format) << " into " << ToNumber(other) << " through " << through);
        const Ref<DLColorSpace> from = space(format, RMColorSpaceId::kSRGB);
        const Ref<DLColorSpace> middle = space(format, RMColorSpaceId::kSRGB);
        const Ref<DLColorSpace> to = space(other, RMColorSpaceId::kSRGB);
        DLColor expected = given;
        // With a middle space the expected colour takes two steps, and a failure of the first is
        // the final status.
        DLStatus status = through ? convert(*from, *middle, expected) : DLStatus::kOk;
        if (!Failed(status)) status = convert(through ? *middle : *from, *to, expected);

        LastColor target(context);
        // The target is declared before the filter, so it is destroyed after it.
        const Ref<DLRenderer> filter = DLColorConvertFilterCreate(Ref(&target), to, through ? middle : nullptr, {});
        EXPECT_OK(filter->DLSetColorSpace(from));
        EXPECT_EQ(filter->DLSetColor(given), status);
        if (!Failed(status)) {
          EXPECT_EQ(target.last, expected);
        }

        DLColor kept = given;
        // A kept colour goes straight from source to target space, even when the filter has a
        // middle space.
        const DLStatus keptStatus = convert(*from, *to, kept);
        // Cleared so that the result of DLSetColor cannot pass for that of DLSetColorKeep.
        target.last = {};
        EXPECT_EQ(filter->DLSetColorKeep(given), keptStatus);
        if (!Failed(keptStatus)) {
          EXPECT_EQ(target.last, kept);
        }
      }
    }
  }
}

TEST_F(DLFilters, AMaskThatIsStillToBeProducedLimitsAConvertedImage) {
  const PageColors colors(context, kK8);
  // Two pixels that already hold 7, so an unpainted pixel can be told from one painted with 0 or
  // 255.
  const DLOwnedPixmap ink = Raster(kK8, {0, 0, 1, 0}, 7);
  const Ref<DLRenderer> filter =
      DLColorConvertFilterCreate(DLRenderCreate(context, ink), colors.device, colors.blend, ink.box());
  EXPECT_OK(filter->DLSetColorSpace(colors.source));
  EXPECT_OK(filter->DLSetColorTransform(colors.transform(DLObjectKind::kImage)));
  EXPECT_OK(filter->DLSetPaintMode(DLPaintMode::kCovering));
  EXPECT_OK(filter->DLSetROP(kRopCopySource));

  const Ref<DLImage> black = MakeRef<DLImage>(pool, Raster(kRGB8i32, ink.box()));
  DLPixmapPlane& mask = black->pixmap.AddPlane(DLBitPlane(DLPlaneId::kMask, 2, 1));
  // The producer runs when the image is drawn, and its own status is not passed on: kFatal is
  // reported as kProducerFailed.
  mask.producer = [](DLContext&, const DLPixmapPlane&, uint8_t*) { return DLStatus::kFatal; };
  EXPECT_EQ(filter->DLDrawImage(black), DLStatus::kProducerFailed);
  mask.producer = [](DLContext&, const DLPixmapPlane& plane, uint8_t* bits) {
    // 0x40 sets the second bit from the left, so of the two pixels the second becomes full ink and
    // the first keeps its 7.
    std::fill_n(bits, plane.size(), 0x40);
    return DLStatus::kOk;
  };
  EXPECT_OK(filter->DLDrawImage(black));
  EXPECT_THAT(std::span(ink.plane[0].data, 2), ElementsAre(7, 255));
}

// RGB samples of three bytes that would only be copied, one for each pixel of a row, reach a band of 32-bit pixels as
// they are; turned or enlarged, they are copied into words. Each is painted beside the same samples in words, of which
// the filter makes a converted copy: scaled, turned, cut by the band and masked.
TEST_F(DLFilters, RgbSamplesThatNeedNoConversionPaintAsTheirConvertedCopyDoes) {
  // width and height count the samples, box the pixels they are painted on; the ratio of the two
  // gives the scale. An odd number of quarter turns swaps the sides, as in the case of 4 by 40
  // samples on 40 by 4 pixels.
  struct Case {
    PixelBox box;  // The image's rectangle; the band is {0, 0, 39, 3}.
    int width, height, turns;
    bool masked;
  };
  const Case cases[] = {
      {{0, 0, 39, 3}, 40, 4, 0, false},   // A sample a pixel.
      {{-5, 0, 34, 3}, 40, 4, 0, false},  // Cut on the left.
      {{0, 0, 39, 3}, 20, 2, 0, false},   // Doubled.
      {{0, 0, 39, 3}, 40, 2, 0, false},   // Rows shown twice.
      {{0, 0, 39, 3}, 27, 3, 0, false},   // Enlarged by a half.
      {{0, 0, 39, 3}, 8, 1, 0, false},    // Five pixels a sample.
      {{0, 0, 39, 3}, 4, 40, 1, false},   // Turned.
      {{0, 0, 39, 3}, 40, 4, 2, false},   // Upside down.
      {{0, 0, 39, 3}, 40, 4, 0, true},    // Masked.
      {{2, 1, 29, 3}, 28, 3, 3, true},
  };
  const PixelBox band{0, 0, 39, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " turns " << c.turns);
    std::vector<DLOwnedPixmap> painted;
    // Room for both is made first, so that adding the second raster does not move the one already
    // painted.
    painted.reserve(2);
    // Index 0 of `painted` comes from packed samples, index 1 from words; the comparison below
    // relies on this order.
    for (const ColorFormat samples : {kRGB8i24, kRGB8i32}) {
      const DLOwnedPixmap& pixels = painted.emplace_back(Raster(kRGB8i32, band, 0xFF));
      const Ref<DLRenderer> filter = DLColorConvertFilterCreate(
          DLRenderCreate(context, pixels), Space(DLSpaceType::kOutput, kRGB8i32), Space(DLSpaceType::kBlend), band);
      ASSERT_TRUE(filter);
      EXPECT_OK(filter->DLSetColorSpace(Space(DLSpaceType::kSource)));
      EXPECT_OK(filter->DLSetROP(kRopCopySource));

      const Ref<DLImage> image = MakeRef<DLImage>(pool, Raster(samples, PixelBox::FromSize(0, 0, c.width, c.height)));
      const DLPixmapPlane& plane = image->pixmap.plane[0];
      const int pixelBytes = DLSampleBits(samples) / 8;
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          // The value depends on column, row and component and wraps at 256: x = 1, y = 2, k = 1
          // gives 279, stored as 23. A fourth byte, where there is one, is left as the raster
          // filled it.
          for (int k = 0; k < 3; ++k) plane.row(y)[x * pixelBytes + k] = static_cast<uint8_t>(x * 37 + y * 91 + k * 60);
        }
      }
      // The samples are laid out for their own size first; the box then becomes the rectangle to
      // paint, which may be larger or lie partly outside the band.
      image->pixmap.SetBox(c.box);
      image->quarterTurns = c.turns;
      if (c.masked) {
        // The mask has the size of the painted box and not of the samples, so it is neither scaled
        // nor turned with them.
        image->pixmap.AddPlane(DLBitPlane(DLPlaneId::kMask, c.box.width(), c.box.height())).producer =
            [](DLContext&, const DLPixmapPlane& mask, uint8_t* bits) {
              // An uneven bit pattern, 0x5A, 0x5D, 0x60 and so on, so that a shifted mask changes
              // the result.
              for (size_t i = 0; i < mask.size(); ++i) bits[i] = static_cast<uint8_t>(0x5A + i * 3);
              return DLStatus::kOk;
            };
      }
      EXPECT_OK(filter->DLDrawImage(image));
    }
    const uint32_t* words = painted[1].plane[0].wordRow(0);
    // The raster starts as 0xFF throughout, so a zero top byte proves that something was painted;
    // otherwise two blank bands would compare equal.
    EXPECT_TRUE(
        std::any_of(words, words + band.width() * band.height(), [](uint32_t word) { return word >> 24 == 0; }));
    for (int y = band.y0; y <= band.y1; ++y) {
      EXPECT_TRUE(std::equal(painted[0].plane[0].wordRow(y), painted[0].plane[0].wordRow(y) + band.width(),
                             painted[1].plane[0].wordRow(y)))
          << "row " << y;
    }
  }
}

// Going on without the target would leave a plane that lacks tags and passes for complete.
TEST_F(DLFilters, AGroupThatTheTagTargetRefusesFailsTheReplay) {
  const Ref<DLRecorder> list = DLBuildCreate(context, kK8);
  EXPECT_OK(list->DLSetAuxState({0, 0, 9}));
  list->DLBeginGroup({});
  EXPECT_OK(list->DLFillSpan(0, 0, 0));
  list->DLEndGroup();
  CallLog log(context);
  // The log refuses this call. The replay must stop there, so the recorded span is not among the
  // logged calls.
  log.failingCall = "begin 0 0 0 0";
  EXPECT_EQ(DLReplay(*list, *DLObjectTypeFilterCreate(Ref(&log), {0, 0, 9, 9})), DLStatus::kOutOfMemory);
  EXPECT_THAT(log.calls, ElementsAre("aux 9", "begin 0 0 0 0"));
}

// The tags of a translucent band are played with its colours, and must follow them into and out of groups.
TEST_F(DLFilters, ATeeTakesItsSecondTargetIntoGroupsWhenAsked) {
  for (const DLTeeGroups groups : {DLTeeGroups::kFirstOnly, DLTeeGroups::kBoth}) {
    CallLog first(context);
    CallLog second(context);
    const Ref<DLRenderer> tee = DLTeeCreate(Ref(&first), Ref(&second), groups);
    // The tee stays the renderer inside the group, so later calls still reach both targets.
    EXPECT_EQ(tee->DLBeginGroup({.box = {0, 0, 3, 0}}), tee.get());
    EXPECT_OK(tee->DLFillSpan(0, 1, 2));
    EXPECT_EQ(tee->DLEndGroup(), tee.get());
    EXPECT_THAT(first.calls, ElementsAre("begin 0 0 3 0", "span 0 1 2", "end"));
    if (groups == DLTeeGroups::kBoth) {
      EXPECT_EQ(second.calls, first.calls);
    } else {
      // With kFirstOnly the second target gets the marks of the group but not its beginning or
      // end.
      EXPECT_THAT(second.calls, ElementsAre("span 0 1 2"));
    }
  }
  for (const char* refused : {"begin 0 0 3 0", "end"}) {
    CallLog first(context);
    CallLog second(context);
    second.failingCall = refused;
    const Ref<DLRenderer> tee = DLTeeCreate(Ref(&first), Ref(&second), DLTeeGroups::kBoth);
    DLRenderer* inner = tee->DLBeginGroup({.box = {0, 0, 3, 0}});
    if (inner) {
      EXPECT_EQ(tee->DLEndGroup(), nullptr);
    }
    // If the second target refuses to begin, the first must not have been asked, or it would be
    // left in an open group. If it refuses the end, the first has had both its calls, and the tee
    // still reports the failure with a null pointer.
    EXPECT_EQ(first.calls.size(), inner ? 2u : 0u) << refused;
  }
}

TEST_F(DLFilters, TagsReflectTransparency) {
  const DLOwnedPixmap tags = Raster(kTags, {0, 0, 11, 0});
  const Ref<DLRenderer> filter = DLObjectTypeFilterCreate(DLRenderCreate(context, tags), tags.box());
  const auto fill = [&](uint8_t alpha, int x) {
    EXPECT_OK(filter->DLSetAlpha(alpha));
    EXPECT_OK(filter->DLFillSpan(0, x, x));
  };
  EXPECT_OK(filter->DLSetObjectTag(DLObjectKind::kText, 0));
  fill(128, 0);
  // Alpha is still 128 here. The translucent image covers the whole row and yet leaves no tag:
  // pixels 2 and 3 stay 0.
  EXPECT_OK(filter->DLDrawImage(AlphaImage({0, 0, 11, 0}, 1, {255})));
  fill(255, 1);
  fill(0, 2);
  // Alpha is still 0 from pixel 2, and it applies to the group as a whole, so the opaque fill
  // inside leaves pixel 3 at 0.
  filter->DLBeginGroup({});  // Invisible as a whole.
  fill(255, 3);
  filter->DLEndGroup();
  EXPECT_OK(filter->DLSetAlpha(255));
  filter->DLBeginGroup({.knockout = true});
  // In a knockout group even a fill of alpha 0 counts, as it replaces what lies below; pixel 4
  // becomes 1, as for a translucent fill.
  fill(0, 4);
  filter->DLEndGroup();
  // Alpha for each pixel: 9 and 255 are tagged alike as 2, and 0 leaves pixel 6 untouched.
  EXPECT_OK(filter->DLDrawImage(AlphaImage({5, 0, 7, 0}, 3, {9, 0, 255})));
  EXPECT_OK(filter->DLSetSoftMask(DLSoftMaskListOf(AlphaImage({8, 0, 10, 0}, 3, {0, 1, 0})), 0));
  // Covers the whole row, but the mask lets through pixel 9 alone, where its value is 1. Pixels 8
  // and 10 are masked out, and 11 lies outside the mask.
  EXPECT_OK(filter->DLFillSpan(0, 0, 11));
  EXPECT_EQ(Digits(tags, 0, 0, 11), "120012020200");
  // This mask lies in row 5, outside the one row of the filter's box, so nothing could be painted
  // through it.
  EXPECT_EQ(filter->DLSetSoftMask(DLSoftMaskListOf(AlphaImage({0, 5, 0, 5}, 1, {1})), 0), DLStatus::kEmptyClip);
}

// Sets up a 10 by 10 cell with a fresh list and a renderer that wraps what is drawn into it. Each
// Draw replaces `cell`, so the calls of one drawing must be read before the next Draw.
class DLCells : public DLTest {
 protected:
  Ref<DLRenderer> Draw(int32_t phase, bool colorsAllowed = true) {
    cell = MakeRef<DLPatternCell>(pool, 10, 10, phase);
    cell->list = DLBuildCreate(context, kK8);
    return DLPatternCreate(context, kK8, cell, colorsAllowed);
  }

  Ref<DLPatternCell> cell;
};

TEST_F(DLCells, FillsWrapRoundTheEdges) {
  Ref<DLRenderer> target = Draw(0);
  // Row 12 wraps to 2. The run from 8 to 23 crosses two edges and becomes 8 to 9, 0 to 9 and 0 to
  // 3.
  EXPECT_OK(target->DLFillSpan(12, 8, 23));
  // Negative places wrap too: rows -1 and 0 become 9 and 0, columns -3 to -1 become 7 to 9. A
  // rectangle that crosses an edge turns into spans, one that fits stays a rectangle.
  EXPECT_OK(target->DLFillRect({-3, -1, -1, 0}));
  EXPECT_OK(target->DLFillRect({1, 1, 9, 9}));
  EXPECT_THAT(CallsOf(*cell->list),
              ElementsAre("span 2 8 9", "span 2 0 9", "span 2 0 3", "span 9 7 9", "span 0 7 9", "rect 1 1 9 9"));

  // With a phase of 5, row 15 lies one cell down and is shifted by 5 to the right, so columns 0 to
  // 4 land on 5 to 9.
  target = Draw(5);
  EXPECT_OK(target->DLSetShading({.x = 1, .y = 2}));
  EXPECT_OK(target->DLFillSpan(15, 0, 4));
  // The shading moves with the wrapped piece, by 5 across and -10 down, so 1, 2 becomes 6, -8. It
  // is set back afterwards for the marks that follow.
  EXPECT_THAT(CallsOf(*cell->list), ElementsAre("shading 1 2", "shading 6 -8", "span 5 5 9", "shading 1 2"));
  // The rectangle needs wrapping, and with the pool failing the error must reach the caller.
  pool.FailFrom(0);
  EXPECT_EQ(target->DLFillRect({0, 0, 30, 30}), DLStatus::kOutOfMemory);
}

TEST_F(DLCells, RefuseWhatACellCannotHoldAndNoteTransparency) {
  EXPECT_EQ(Draw(0, false)->DLSetColor({}), DLStatus::kRefusedForCell);
  const Ref<DLRenderer> target = Draw(0);
  EXPECT_EQ(target->DLSetColorKeep({}), DLStatus::kRefusedForCell);
  // The opaque alpha comes first: the cell answers with its format, and after 254 with kNone.
  for (const uint8_t alpha : {255, 254}) {
    DLCellFormatQuery query;
    EXPECT_OK(target->DLSetAlpha(alpha));
    EXPECT_OK(target->DLQuery(query));
    EXPECT_EQ(query.value, alpha == 255 ? kK8 : kNone);
  }
}

TEST_F(DLFilters, ShapesBecomeClips) {
  const Ref<DLRenderer> shape = DLShapeCreate(context, kK1, DLShapeMode::kBoxAndClip);
  DLShapeClipQuery clip;
  // A mask without rows marks nothing, so the clip query succeeds with a null clip.
  EXPECT_OK(shape->DLFillMask(DLMaskCreate(pool, 8, 0), 0, 0));
  EXPECT_OK(shape->DLQuery(clip));
  EXPECT_EQ(clip.value, nullptr);

  const Ref<DLMask> mask = DLMaskCreate(pool, 3, 1);
  // The high bits are 101, so the mask marks x = 48 and 50 and leaves 49 open.
  mask->data[0] = 0xA0000000;
  EXPECT_OK(shape->DLFillSpan(5, 40, 43));
  EXPECT_OK(shape->DLFillMask(mask, 48, 5));
  DLShapeBoxQuery box;
  EXPECT_OK(shape->DLQuery(box));
  EXPECT_EQ(box.value, (PixelBox{40, 5, 50, 5}));
  ASSERT_OK(shape->DLQuery(clip));
  // The box is tight, but the clip starts at a whole word: x = 40 is rounded down to 32 and the
  // width is 32.
  EXPECT_EQ(clip.value->box(), PixelBox::FromSize(32, 5, 32, 2));
  EXPECT_EQ(Digits(clip.value->maskPixmap(), 5, 39, 51), "0111100001010");

  const Ref<DLMask> broken = DLMaskCreate(pool, 3, 1);
  // The fill itself still succeeds; the failure shows when the clip is asked for.
  broken->producer = [](const DLMask&, std::span<uint32_t>) { return false; };
  EXPECT_OK(shape->DLFillMask(broken, 48, 5));
  EXPECT_EQ(shape->DLQuery(clip), DLStatus::kProducerFailed);

  const Ref<DLRenderer> boxOnly = DLShapeCreate(context, kK1, DLShapeMode::kBoxOnly);
  // Four rows from y = 3, with the left edge moving by -1 a row and the right by 2: in row 6 they
  // are at 10 - 3 = 7 and 12 + 6 = 18.
  EXPECT_OK(boxOnly->DLFillTrapezoid({3, 10, 12, 4, -1, 2}));
  EXPECT_OK(boxOnly->DLQuery(box));
  EXPECT_EQ(box.value, (PixelBox{7, 3, 18, 6}));
  EXPECT_EQ(boxOnly->DLQuery(clip), DLStatus::kBadArgument);
}

TEST_F(DLFilters, InsidenessAndHatch) {
  const Ref<DLInsideness> inside = DLInsidenessCreate(context, kK1);
  inside->SetProbe(11, 10);
  // Box edges are inclusive, so this ends at x = 10, one pixel short of the probe.
  EXPECT_OK(inside->DLFillRect({0, 0, 10, 10}));
  // The right edge moves by 1 a row and is at 10 in the probe's row. The second trapezoid starts
  // one pixel further right, reaches 11 and hits.
  EXPECT_OK(inside->DLFillTrapezoid({0, 0, 0, 20, 0, 1}));
  EXPECT_FALSE(inside->hit() || context.insidenessHit);
  EXPECT_OK(inside->DLFillTrapezoid({0, 0, 1, 20, 0, 1}));
  EXPECT_TRUE(inside->hit() && context.insidenessHit);

  const Ref<DLInsideness> anywhere = DLInsidenessCreate(context, kK1);
  anywhere->setAnyMarkHits(true);
  EXPECT_OK(anywhere->DLFillSpan(5, 5, 5));
  // No probe was set. Only the object's own flag is checked, since the context's is already true
  // from the hit above.
  EXPECT_TRUE(anywhere->hit());

  const Ref<DLHatch> hatch = DLHatchCreate(context, kK1, 50, 50);
  // Three lines, 4 apart: y = 4, 8 and 12. Marks between or below them leave no segment.
  ASSERT_OK(hatch->Collect(4, 3));
  EXPECT_OK(hatch->DLFillRect({0, 3, 9, 8}));
  EXPECT_OK(hatch->DLFillSpan(4, 10, 20));
  EXPECT_OK(hatch->DLFillRect({30, 12, 31, 40}));
  EXPECT_THAT(hatch->segments(),
              ElementsAre(DLHatchSegment{4, 0, 20}, DLHatchSegment{8, 0, 9}, DLHatchSegment{12, 30, 31}));
}

TEST_F(DLFilters, AHatchPassesItsPaintButNoMarkToTheLineTarget) {
  CallLog log(context);
  const Ref<DLHatch> hatch = DLHatchCreate(context, kK1, 50, 50);
  // Set before there is a line target, so it is not in the log, which begins with the colour 1.
  EXPECT_OK(hatch->DLSetColor({9}));
  hatch->setLineTarget(Ref(&log));
  EXPECT_OK(hatch->DLSetColor({1}));
  EXPECT_OK(hatch->DLSetShading({.x = 2}));
  EXPECT_OK(hatch->DLSetPatternOrigin(3, 4));
  EXPECT_OK(hatch->DLSetPattern(MakeRef<DLPatternCell>(pool, 1, 1)));
  EXPECT_OK(hatch->DLSetColorKeep({5}));
  EXPECT_OK(hatch->DLSetROP(6));
  EXPECT_OK(hatch->DLSetPaintMode(DLPaintMode::kCovering));
  EXPECT_OK(hatch->DLSetAlpha(7));
  // The fill is kept from the line target: no rectangle or span is logged.
  EXPECT_OK(hatch->DLFillRect({0, 0, 9, 9}));
  EXPECT_THAT(log.calls, ElementsAre("color 1 0 0", "shading 2 0", "origin 3 4", "pattern", "keep 5", "rop 6"));
  // The paint mode is not among the logged calls, so it is read from the target itself.
  EXPECT_EQ(log.paintMode(), DLPaintMode::kCovering);
}

}  // namespace
}  // namespace inkcount
