// Colour spaces, and the conversion of runs, ramps and pixel maps.
#include <cstring>

#include "tests/dl/page_colors.h"

namespace inkcount {
namespace {

using enum ColorFormat;
using testing::Each;

// Checks how colour spaces are created and compared, and how colours are converted between them as
// runs of pixels, as ramps and as whole pixel maps. Expected values are either worked out by hand
// or taken from PageColors, whose Ink gives the ink that a gray should become. Where a real
// transform takes part, a difference of up to 3 is accepted; copies, depth changes and clamping
// must be exact. Grays supplies the sources for the pixel map tests, and the tagged test first
// paints a tag plane and then converts by it.
class DLColors : public DLTest {
 protected:
  // One row of grays in the layout of a group.
  DLOwnedPixmap Grays(const std::vector<uint8_t>& grays) {
    DLOwnedPixmap pixmap;
    // The row lies at x = 32, y = 3 and not at the origin, so code that mixes up page coordinates
    // and offsets into the plane gives wrong samples.
    EXPECT_OK(
        DLGroupPixmapCreate(kRGB8i24, PixelBox::FromSize(32, 3, static_cast<int>(grays.size()), 1), pool, pixmap));
    // Three equal bytes make one gray pixel: bytes 0 to 2 come from grays[0], bytes 3 to 5 from
    // grays[1].
    for (size_t i = 0; i < 3 * grays.size(); ++i) pixmap.plane[0].data[i] = grays[i / 3];
    return pixmap;
  }
};

TEST_F(DLColors, SpacesAreCheckedAndCompared) {
  EXPECT_EQ(Space(DLSpaceType::kSource, kGray8, RMColorSpaceId{65535}), nullptr);
  EXPECT_EQ(Space(DLSpaceType{3}), nullptr);
  EXPECT_EQ(Space(DLSpaceType::kFixedGray)->id, RMColorSpaceId::kBasicGray);

  const PageColors colors(context, kK8);
  EXPECT_TRUE(DLColorSpacesCompatible(*colors.source, *colors.blend).same);
  // The id is shared and the format differs, which is enough for the spaces not to count as the
  // same.
  EXPECT_FALSE(DLColorSpacesCompatible(*colors.source, *Space(DLSpaceType::kBlend, kRGB8i24, colors.source->id)).same);
  EXPECT_FALSE(DLColorSpacesCompatible(*colors.device, *colors.blend).notNarrower);
  // Equality is stricter than compatibility: this pair passed as the same two checks above.
  EXPECT_FALSE(DLColorSpaceEqual(colors.source.get(), colors.blend.get()));

  const Ref<DLColorSpace> first = Space(DLSpaceType::kSource);
  Ref<DLColorSpace> holder = first;
  DLColorSpaceStore(holder, Space(DLSpaceType::kSource));
  // Storing a space equal to the one held keeps the old object, so the pointer does not change.
  EXPECT_EQ(holder, first);

  RMColorSpec spec;
  DLColorSpaceToColorSpec(spec, *colors.device);
  EXPECT_EQ(spec.spaceType, RMRole::kOutput);
  EXPECT_EQ(spec.count, 1);

  // Changed last, because the context is shared by every Space call of this test and creation of a
  // source space fails from here on.
  context.clientKind = RMClientKind::kOther;
  EXPECT_EQ(Space(DLSpaceType::kSource), nullptr);
}

TEST_F(DLColors, DepthChangesAndMismatchesConvertNothing) {
  const uint16_t deep[] = {0xFFFF, 0x8080, 0x00FF};
  uint8_t narrow[3];
  uint16_t wide[3];
  ASSERT_OK(DLColorConvertDepth(kRGB16i48, kRGB8i24, reinterpret_cast<const uint8_t*>(deep), narrow, 1));
  // Narrowing keeps the high byte, so 0x00FF becomes 0x00. Widening repeats the byte, 0x80 giving
  // 0x8080, so what the low byte held does not come back.
  EXPECT_THAT(narrow, ElementsAre(0xFF, 0x80, 0x00));
  ASSERT_OK(DLColorConvertDepth(kRGB8i24, kRGB16i48, narrow, reinterpret_cast<uint8_t*>(wide), 1));
  EXPECT_THAT(wide, ElementsAre(0xFFFF, 0x8080, 0));

  uint8_t untouched[3] = {1, 1, 1};
  // Three components cannot become one by a change of depth; the call must fail before it writes
  // to the output.
  EXPECT_EQ(DLColorConvertDepth(kRGB8i24, kGray8, narrow, untouched, 1), DLStatus::kBadPixelRun);
  EXPECT_THAT(untouched, Each(1));
  const PageColors colors(context, kK8);
  // Blend to device needs a transform and none is given. The next call has equal spaces and is
  // refused for its count of zero.
  EXPECT_EQ(DLColorConvertPixels({*colors.blend, *colors.device}, narrow, untouched, 1), DLStatus::kConversionFailed);
  EXPECT_EQ(DLColorConvertPixels({*colors.blend, *colors.blend}, narrow, untouched, 0), DLStatus::kBadPixelRun);
}

TEST_F(DLColors, RampsAreClampedAndFollowTheConversion) {
  const Ref<DLColorSpace> gray = Space(DLSpaceType::kBlend, kGray8);
  std::vector<uint8_t> out(300);
  // Ramp values are 16.16 fixed point: the start is -2 and the step 1, so pixel 0 clamps to 0,
  // pixel 2 is 0 and pixels 257 to 299 stay at 255.
  ASSERT_OK(DLColorConvertRamp(pool, {*gray, *gray}, std::array{int64_t{-0x20000}}, std::array{0x10000}, out.size(),
                               out.data()));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(out[i], std::clamp(i - 2, 0, 255));

  const PageColors colors(context, kK8);
  const RMData* device = colors.transform(DLObjectKind::kGraphics).get();
  const std::array<int64_t, 3> start{};
  // 0x33 is 51, so six pixels run from 0 to 255 in equal steps.
  const std::array step{0x330000, 0x330000, 0x330000};
  ASSERT_OK(DLColorConvertRamp(pool, {*colors.source, *colors.device, device}, start, step, 6, out.data()));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], colors.Ink(0x33 * i), 3);

  // Between basic families only the ends are converted, even when they are the same pixel.
  const auto from =
      DLColorSpaceCreate(context, DLSpaceType::kSource, kRGB8i24, RMColorSpaceId::kBasicRGB, colors.source->spaceRef);
  const auto to = Space(DLSpaceType::kOutput, kK8, RMColorSpaceId::kBasicBlack);
  ASSERT_OK(DLColorConvertRamp(pool, {*from, *to, device}, start, step, 6, out.data()));
  // The ends convert to 255 and 0, and the pixels between are spaced evenly, 51 apart.
  EXPECT_THAT(std::span(out).first(6), ElementsAre(255, 204, 153, 102, 51, 0));
  ASSERT_OK(DLColorConvertRamp(pool, {*from, *to, device}, start, step, 1, out.data()));
  EXPECT_EQ(out[0], 255);
}

TEST_F(DLColors, RampsOfSixteenBitsUseTheWholeRange) {
  const Ref<DLColorSpace> narrow = Space(DLSpaceType::kBlend);
  const Ref<DLColorSpace> deep = Space(DLSpaceType::kBlend, kRGB16i48);
  // The components start at 0, 254 and -1 and step by 0.5, 1 and 1, still in units of bytes
  // although the output is 16 bits deep.
  const std::array<int64_t, 3> bytesFrom{0, 0xFE0000, -0x10000};
  std::array<uint16_t, 9> wide;
  ASSERT_OK(DLColorConvertRamp(pool, {*narrow, *deep}, bytesFrom, std::array{0x8000, 0x10000, 0x10000}, 3,
                               reinterpret_cast<uint8_t*>(wide.data())));
  // A byte value is multiplied by 257. Pixel 1 holds 0.5, 255 and 0, giving 128.5 rounded to 129,
  // then 0xFFFF and 0; in pixel 2 the middle component would be 256 and is clamped.
  EXPECT_THAT(wide, ElementsAre(0, 0xFEFE, 0, 129, 0xFFFF, 0, 257, 0xFFFF, 257));

  // From below black to beyond white, alone and through a transform.
  const std::array<int64_t, 3> deepFrom{-0x40400000, -0x40400000, -0x40400000};
  const std::array step{0x40400000, 0x40400000, 0x40400000};
  std::array<uint8_t, 18> out;
  ASSERT_OK(DLColorConvertRamp(pool, {*deep, *narrow}, deepFrom, step, 6, out.data()));
  const uint8_t grays[] = {0, 0, 64, 128, 192, 255};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(out[i], grays[i / 3]) << i;

  const PageColors colors(context, kK8);
  const auto source =
      DLColorSpaceCreate(context, DLSpaceType::kSource, kRGB16i48, colors.source->id, colors.source->spaceRef);
  const RMData* device = colors.transform(DLObjectKind::kGraphics).get();
  ASSERT_OK(DLColorConvertRamp(pool, {*source, *colors.device, device}, deepFrom, step, 6, out.data()));
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[i], colors.Ink(grays[i]), 3) << i;
}

TEST_F(DLColors, PixmapsGoToInterleavedAndPlanarOutputs) {
  const Ref<DLColorSpace> rgb = Space(DLSpaceType::kBlend);
  DLOwnedPixmap source = Grays(std::vector<uint8_t>(11));
  // Each byte differs from the others, so a swapped component or a shifted pixel shows. The zeros
  // passed to Grays only set the size.
  for (int i = 0; i < 33; ++i) source.plane[0].data[i] = i + 1;

  const DLOwnedPixmap padded = Raster(kRGB8i32, source.box(), 0xEE);
  ASSERT_OK(DLPixmapConvert(context, {*rgb, *rgb}, nullptr, source, padded));
  // The first byte of a pixel lands in bits 16 to 23, and the top byte must be cleared from 0xEE
  // to 0: pixel 1 is 0x00040506.
  for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(padded.plane[0].wordRow(0)[i], 0x010203 + i * 0x030303);

  const DLOwnedPixmap planar = Raster(kRGB8, source.box());
  const DLOwnedPixmap packed = Raster(kRGB8i24, source.box());
  ASSERT_OK(DLPixmapConvert(context, {*rgb, *rgb}, nullptr, source, planar));
  // x = 33 is the second pixel of the row, whose bytes are 4, 5 and 6; component 2 is the 6.
  EXPECT_EQ(SampleAt(planar, 33, 3, 2), 6u);
  ASSERT_OK(DLPixmapConvert(context, {*rgb, *rgb}, nullptr, planar, packed));
  // On the way from planes to packed pixels the components are written last first, so 1, 2, 3
  // comes out as 3, 2, 1.
  EXPECT_THAT(std::span(packed.plane[0].data, 6), ElementsAre(3, 2, 1, 6, 5, 4));

  // The id is changed in a copy, so planar keeps its own planes. The refusal also prints a
  // message, which is captured to be compared.
  DLPixmap tagged = planar;
  tagged.plane[1].id = DLPlaneId::kTags;
  testing::internal::CaptureStdout();
  EXPECT_EQ(DLPixmapConvert(context, {*rgb, *rgb}, nullptr, source, tagged), DLStatus::kNotImplemented);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "invalid plane ID: 8\n");
}

TEST_F(DLColors, TaggedPixelsAreConvertedAndScreenedByTheirClass) {
  // The 90 pixels cover x = 32 to 121: white to 36, mid gray from 37 to 101, which the three runs
  // below tag without a gap, and black from 102.
  std::vector<uint8_t> grays(90, 128);
  std::fill_n(grays.begin(), 5, 255);
  std::fill_n(grays.begin() + 70, 20, 0);  // Untagged, like the white at the start, and yet not paper.
  const DLOwnedPixmap source = Grays(grays);
  const DLOwnedPixmap tags = Raster(kTags, source.box());
  const Ref<DLRenderer> tagger = DLRenderCreate(context, tags);
  const struct {
    int x0, x1;
    DLObjectKind kind;
  } runs[] = {{37, 40, DLObjectKind::kText}, {41, 80, DLObjectKind::kImage}, {81, 101, DLObjectKind::kGraphics}};
  for (const auto& run : runs) {
    ASSERT_OK(tagger->DLSetObjectTag(run.kind, 0));
    ASSERT_OK(tagger->DLFillSpan(3, run.x0, run.x1));
  }

  for (const ColorFormat format : {kK8, kK1}) {
    const PageColors colors(context, format);
    // Filled with 0x55 first, so that a white pixel that was never written does not pass for 0.
    const DLOwnedPixmap output = Raster(format, source.box(), 0x55);
    ASSERT_OK(DLPixmapConvertTagged(context, *colors.blend, *colors.device, colors.transforms, source, output, tags));
    EXPECT_EQ(SampleAt(output, 36, 3), 0u);
    EXPECT_EQ(SampleAt(output, 121, 3), format == kK8 ? 255u : 1u);
    for (const auto& run : runs) {
      DLScreenSet screens;
      // Each kind of object may have its own screen, so the one-bit result is worked out again
      // from the screen of the run's transform, at the pixel's page position.
      ASSERT_OK(DLScreensOfTransform(*colors.transform(run.kind), screens));
      const uint8_t ink = colors.Ink(128, run.kind, true);
      for (int x = run.x0; x <= run.x1; ++x) {
        if (format == kK8) {
          EXPECT_EQ(SampleAt(output, x, 3), ink);
        } else {
          EXPECT_EQ(SampleAt(output, x, 3), screens.screen[0]->GetCache(format)->Output(ink, x, 3)) << x;
        }
      }
    }
  }
}

}  // namespace
}  // namespace inkcount
