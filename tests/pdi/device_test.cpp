/*
 * Covers the device side of the graphics context: setting up a frame, choosing a target for the
 * device mode, groups and alpha, and giving memory back under pressure. The fixture frames a
 * device and sets dimensions but no target, so a test either installs one, names a mode before
 * calling PDIdimensions again, or lets the page come into being on demand. The memory tests draw
 * one fixed scene while the pool refuses requests, and compare the outcome with an undisturbed
 * run.
 */
#include <gmock/gmock.h>

#include <array>

#include "tests/pdi/engine_canvas.h"
#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/filter/probe_targets.h"
#include "xpsrip/dl/screen.h"

namespace inkcount {
namespace {

class DeviceTest : public testing::Test {
 protected:
  DeviceTest() {
    EXPECT_PDI_OK(PDIRprolog(context, 100, nullptr));
    PDIresolution(context, 600, 600);
    PDIframedevice(context);
    EXPECT_PDI_OK(PDIdimensions(context, 1000, 300, ColorFormat::kK8, PDIMatrix::Scaling(2, 2)));
  }

  Ref<DLColorSpace> Space(DLSpaceType type) { return DLColorSpaceCreate(context, type, ColorFormat::kK8, {}, nullptr); }

  TestPool pool;
  PDIContext context{pool};
};

TEST_F(DeviceTest, DimensionsSetUpTheFrame) {
  EXPECT_EQ(PDIRtransform(context, {1, 1}), (PDIPoint{2, 2}));
  EXPECT_EQ(PDIRclipisrect(context), (PixelBox{0, 0, 999, 299}));
  EXPECT_FLOAT_EQ(context.device.tolerance.x, 0.00026f);
  EXPECT_EQ(PDIdimensions(context, -1, 5, ColorFormat::kK8, {}), PDIError::kBadDimensions);
  EXPECT_EQ(PDIdimensions(context, 5, INT32_MAX, ColorFormat::kK8, {}), PDIError::kBadDimensions);
  // A setUp callback that returns false makes otherwise valid dimensions fail, and with a
  // different error from the bad sizes above.
  PDIframedevice(context, {.setUp = [](PDIContext&) { return false; }});
  EXPECT_EQ(PDIdimensions(context, 5, 5, ColorFormat::kK8, {}), PDIError::kDeviceRefused);
}

TEST_F(DeviceTest, APageWithoutDrawingIsStillAPage) {
  Ref<DLRenderer> page;
  ColorFormat format = ColorFormat::kNone;
  // Finishing creates the page if drawing has not done so, hands the sole reference to the caller
  // and leaves the context without a target.
  EXPECT_PDI_OK(PDIFinishPage(context, page, format));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->kind(), DLRendererKind::kPage);
  EXPECT_EQ(page->refCount(), 1);
  EXPECT_EQ(format, ColorFormat::kK8);
  EXPECT_EQ(context.device.target, nullptr);
}

TEST_F(DeviceTest, ThePageCallbackMayRefuseTheTarget) {
  // Refuses a target exactly when it has just been created. The span below is the first drawing
  // and so needs a new page, which is turned down, whereas a device set by hand goes through with
  // the same callback in place.
  context.pageCallback = [](PDIContext&, DLRenderer&, bool created) { return !created; };
  EXPECT_EQ(PDIfillspan(context, 0, 0, 5), PDIError::kDeviceRefused);
  EXPECT_EQ(context.device.target, nullptr);
  EXPECT_PDI_OK(PDIsetdevice(context, DLNullCreate(context, ColorFormat::kK1)));
  EXPECT_EQ(PDIcurrentcolorformat(context), ColorFormat::kK1);
}

TEST_F(DeviceTest, OnlyAPageWithTransparencyGetsColourSpaces) {
  PDIColorSpaces spaces{Space(DLSpaceType::kSource), Space(DLSpaceType::kBlend), Space(DLSpaceType::kOutput)};
  context.hostData = &spaces;
  // The callback captures nothing, so the spaces reach it through hostData, which points at a
  // local of this test.
  context.colorSpaceCallback = [](PDIContext& c, RMInfo*, PDIColorSpaces& answer) {
    answer = *static_cast<PDIColorSpaces*>(c.hostData);
    return DLStatus::kOk;
  };
  for (bool transparency : {false, true}) {
    PDIRsetTransparency(context, transparency);
    EXPECT_PDI_OK(PDIdimensions(context, 10, 10, ColorFormat::kK8, {}));
    DLColorSpacesQuery query;
    query.source = spaces.source;
    EXPECT_PDI_OK(PDIRqueryColorSpace(context, query));
    EXPECT_EQ(query.blend, transparency ? spaces.blend : nullptr);
    EXPECT_EQ(query.output, transparency ? spaces.output : nullptr);
  }
}

TEST_F(DeviceTest, AMaskDeviceDrawsIntoTheCallersBits) {
  // The ones are there to be wiped: the expected first word is 0, so setting the dimensions or
  // filling must clear the caller's buffer. In row 1, columns 4 to 7 counted from the top bit give
  // 0x0F000000.
  std::array<uint32_t, 2> bits{1, 1};
  context.device.mode = PDIDeviceMode::kMask;
  EXPECT_PDI_OK(PDIdimensions(context, 32, 2, ColorFormat::kK1, {}, bits.data()));
  EXPECT_PDI_OK(PDIfillspan(context, 7, 1, 4));
  EXPECT_THAT(bits, testing::ElementsAre(0, 0x0F000000));
}

TEST_F(DeviceTest, AnInsidenessDeviceTellsWhetherAFillCoversItsProbe) {
  context.device.mode = PDIDeviceMode::kInsideness;
  EXPECT_PDI_OK(PDIdimensions(context, 100, 100, ColorFormat::kK1, {}));
  ASSERT_EQ(context.device.target->kind(), DLRendererKind::kInsideness);
  // The probe is 18 pixels from the ellipse's centre along each axis, about 25.5 in all, so radius
  // 20 misses it and radius 30 covers it.
  static_cast<DLInsideness*>(context.device.target)->SetProbe(32, 32);
  for (const float radius : {20.0f, 30.0f}) {
    EXPECT_PDI_OK(PDIRellipse(context, {50, 50}, {radius, radius}));
    EXPECT_PDI_OK(PDIRfill(context));
    EXPECT_EQ(context.insidenessHit, radius == 30);
  }
}

TEST_F(DeviceTest, AHatchDeviceCollectsTheLinesThatAFillCovers) {
  context.device.mode = PDIDeviceMode::kHatch;
  EXPECT_PDI_OK(PDIdimensions(context, 100, 100, ColorFormat::kK1, {}));
  ASSERT_EQ(context.device.target->kind(), DLRendererKind::kHatch);
  auto& hatch = static_cast<DLHatch&>(*context.device.target);
  ASSERT_EQ(hatch.Collect(10, 8), DLStatus::kOk);
  EXPECT_PDI_OK(PDIRrect(context, {3, 5, 40, 25}));
  EXPECT_PDI_OK(PDIRfill(context));
  // The rectangle spans rows 5 to 25, which hold the hatch lines at 10 and 20 but not 0 or 30. Its
  // right side at 40 makes 39 the last column.
  EXPECT_THAT(hatch.segments(), testing::ElementsAre(DLHatchSegment{10, 3, 39}, DLHatchSegment{20, 3, 39}));
}

TEST_F(DeviceTest, OnlyTheImagesOfAnOpaqueOneBitPageGetScreens) {
  const auto screenWidth = [&](ColorFormat format, RMObjectClass objectClass, bool transparency) {
    Ref<RMInfo> colors;
    EXPECT_EQ(RMInfoInit({&pool, format, RMClientKind::kXPS, DLMakeScreen}, {.objectClass = objectClass},
                         RMIntent::kPerceptual, RMColorantListInit(format), nullptr, colors),
              RMStatus::kOk);
    EXPECT_EQ(colors->Validate(), RMStatus::kOk);
    PDIRsetTransparency(context, transparency);
    EXPECT_PDI_OK(PDIdimensions(context, 10, 10, format, {}));
    EXPECT_PDI_OK(PDIsetdevice(context, DLNullCreate(context, format)));
    // Clears what the previous call left, so that a width of 0 really means no screen was set this
    // time.
    context.imageState.screens = {};
    EXPECT_PDI_OK(PDIRsetColorTransform(context, colors->device()));
    // Looks at the last component, the fourth for CMYK, so setting a screen for the first alone
    // would not pass.
    return context.imageState.screens[ComponentCount(format) - 1].width;
  };
  EXPECT_EQ(screenWidth(ColorFormat::kK1, RMObjectClass::kImage, false), 32);
  EXPECT_EQ(screenWidth(ColorFormat::kCMYK1, RMObjectClass::kImage, false), 32);
  // This case and the two after it each change one condition of the first: transparency, object
  // class, then bits per component.
  EXPECT_EQ(screenWidth(ColorFormat::kK1, RMObjectClass::kImage, true), 0);
  EXPECT_EQ(screenWidth(ColorFormat::kK1, RMObjectClass::kText, false), 0);
  EXPECT_EQ(screenWidth(ColorFormat::kK2, RMObjectClass::kImage, false), 0);
}

TEST_F(DeviceTest, AGroupHidesTheSoftMaskAndIsNotEndedOnAnotherPage) {
  PDIRsetTransparency(context, true);
  EXPECT_PDI_OK(PDIsetdevice(context, DLNullCreate(context, ColorFormat::kK8)));
  EXPECT_PDI_OK(PDIRsetSoftMask(context, MakeRef<DLImage>(pool), 0));
  const DLGroupParams params{.blendSpace = Space(DLSpaceType::kBlend), .box = {0, 0, 9, 9}};
  PDIGroupGuard group;
  // Without a blend space the group is refused, and the same guard must still be able to begin one
  // afterwards.
  EXPECT_EQ(group.PDIRbeginGroup(context, {}), PDIError::kDeviceFailure);
  EXPECT_PDI_OK(group.PDIRbeginGroup(context, params));
  EXPECT_FALSE(context.softMask);
  EXPECT_PDI_OK(group.PDIRendGroup());
  EXPECT_TRUE(context.softMask);

  EXPECT_PDI_OK(group.PDIRbeginGroup(context, params));
  // The device goes away while the group is open. Ending the group must then succeed without
  // touching or bringing back a target.
  PDIresetdevice(context);
  EXPECT_PDI_OK(group.PDIRendGroup());
  EXPECT_EQ(context.device.target, nullptr);
}

TEST(Device, AlphaIsTruncatedAndPutBack) {
  TestPool pool;
  EngineCanvas canvas(pool, 8, 8);
  {
    const PDIAlphaGuard guard(canvas.context);
    // 0.5 times 255 is 127.5 and is cut to 127, not rounded to 128; values beyond 0 to 1 are
    // clamped to the ends.
    for (const auto& [alpha, byte] : {std::pair(0.5f, 127), {7.0f, 255}, {-1.0f, 0}}) {
      EXPECT_PDI_OK(PDIRsetCA(canvas.context, alpha));
      EXPECT_EQ(canvas.target.alpha, byte);
    }
  }
  EXPECT_EQ(canvas.target.alpha, 255);
  canvas.target.answer = DLStatus::kFatal;
  EXPECT_EQ(PDIRsetCA(canvas.context, 0.5f), PDIError::kDeviceFailure);
}

TEST(Device, TheOriginIsSubtracted) {
  TestPool pool;
  EngineCanvas canvas(pool, 60, 60);
  const PDIDeviceGuard guard(canvas.context);
  canvas.context.device.origin = {10, 20};
  EXPECT_PDI_OK(PDIfillrect(canvas.context, {50, 30, 60, 40}));
  EXPECT_EQ(canvas.target.painted(), (PixelBox{40, 10, 50, 20}));
  canvas.target.Clear();
  canvas.Fill({{20, 30}, {40, 30}, {45, 40}, {20, 40}});
  // Less the origin, the shape occupies rows 10 to 19. In the last row the slanted side is at x =
  // 44.75, or 34.75 on the target, so the pixel with its centre at 34.5 is the last one painted.
  EXPECT_EQ(canvas.target.painted(), (PixelBox{10, 10, 34, 19}));
}

// Uses every buffer of the engine.
PDIError DrawScene(PDIContext& context) {
  // Puts the path and clip back on each return, failures included, so the scene can be drawn again
  // on the same context.
  const PDIPathGuard guard(context);
  RETURN_IF_FAILED(PDIRellipse(context, {32, 32}, {30, 28}));
  RETURN_IF_FAILED(PDIRclip(context));
  RETURN_IF_FAILED(PDIRarc(context, {32, 32}, 20, 10, 300));
  RETURN_IF_FAILED(PDIReoclip(context));
  context.graphics.line = {9, 10, PDILineJoin::kRound, PDILineCap::kRound};
  RETURN_IF_FAILED(PDIRsetdash(context, std::array{30.0f, 4.0f}, 0));
  RETURN_IF_FAILED(PDIRstrokepath(context));
  return PDIRfill(context);
}

TEST(EngineMemory, EveryFailureIsReportedAndEverySuccessIsComplete) {
  TestPool ample;
  EngineCanvas expected(ample, 64, 64);
  EXPECT_PDI_OK(DrawScene(expected.context));
  ASSERT_GT(expected.target.area(), 200);

  ForEachAllocationFailure([&](TestPool& pool) {
    EngineCanvas canvas(pool, 64, 64);
    // No reclaim handlers are installed in this part, so a refusal anywhere has to surface as
    // kOutOfMemory; a kOk after one would mean that it was swallowed.
    const PDIError status = DrawScene(canvas.context);
    EXPECT_EQ(status, pool.refusedAny() ? PDIError::kOutOfMemory : PDIError::kOk) << pool.lastRefusal();
  });

  // With the reclaim handlers in place, which run in the middle of the refused allocation.
  for (uint64_t n = 0; n < ample.attempts(); ++n) {
    TestPool pool;
    EngineCanvas canvas(pool, 64, 64);
    EXPECT_PDI_OK(PDIRprolog(canvas.context, 1, nullptr));
    PDIframedevice(canvas.context);
    EXPECT_PDI_OK(PDIsetdevice(canvas.context, Ref<DLRenderer>(&canvas.target)));
    // Armed after the set-up, so that the refused request falls within the scene and not in
    // building the canvas.
    pool.FailOnce(n);
    // Reclaiming may rescue the first attempt. If not, a second one must succeed on the same
    // context, after clearing whatever the first had painted.
    if (Failed(DrawScene(canvas.context))) {
      canvas.target.Clear();
      EXPECT_PDI_OK(DrawScene(canvas.context));
    }
    // Comparing hit counts rather than coverage also catches pixels that are painted twice or lost
    // without an error.
    EXPECT_EQ(canvas.target.allHits(), expected.target.allHits()) << pool.lastRefusal();
  }
}

TEST_F(DeviceTest, IdleBuffersAreReclaimedAndAPathInUseIsNot) {
  EXPECT_PDI_OK(PDIsetdevice(context, DLNullCreate(context, ColorFormat::kK8)));
  EXPECT_PDI_OK(DrawScene(context));
  EXPECT_PDI_OK(PDIRmovetods(context, {3, 4}));
  const size_t before = pool.inUse();
  // One spare byte is too little for the request of 1000, which forces the idle buffers to be
  // given back. The path just started must survive this with its point.
  pool.setLimit(before + 1);
  PMFree(PMAlloc(pool, 1000));
  EXPECT_LT(pool.inUse() + 1000, before);
  EXPECT_EQ(PDIRcurrentpoint(context), (PDIPoint{3, 4}));
}

// Frees something, once, for each of the requests in `spare`.
struct ReclaimingPage final : DLRenderer {
  explicit ReclaimingPage(DLContext& context) : DLRenderer(context, DLRendererKind::kPage, ColorFormat::kK8) {}

  DLStatus DLReclaimMemory(uint32_t request, int) override {
    requests.push_back(request);
    // Removes the request from the list as it is granted, so a repeat of the same request gets
    // kNothingDone.
    return std::erase(spare, request) > 0 ? DLStatus::kOk : DLStatus::kNothingDone;
  }

  std::vector<uint32_t> spare, requests;
};

TEST_F(DeviceTest, ThePageIsAskedForMemoryMoreFirmlyEachTime) {
  const Ref<ReclaimingPage> page = MakeRef<ReclaimingPage>(pool, context);
  context.pageDL = page;
  EXPECT_PDI_OK(PDIRmovetods(context, {}));  // so that the path has nothing to give
  const auto requestsFor = [&](std::vector<uint32_t> spare) {
    page->spare = std::move(spare);
    page->requests.clear();
    // Refuses the very next request, so the allocation below has to go through the reclaim steps.
    pool.FailOnce(0);
    PMFree(PMAlloc(pool, 100));
    return page->requests;
  };
  using testing::ElementsAre;
  EXPECT_THAT(requestsFor({1}), ElementsAre(2, 1, 32));
  // The same spare as before, but the shortage follows another, so the requests go further down
  // the list although 1 was granted. Once the list has run to its end, as in the fourth case, the
  // next shortage starts from the short one again.
  EXPECT_THAT(requestsFor({1}), ElementsAre(2, 1, 32, 0x10008, 4));
  EXPECT_THAT(requestsFor({0x10008, 128}), ElementsAre(2, 1, 32, 0x10008, 4, 0x20008, 128, 32));
  EXPECT_THAT(requestsFor({16}), ElementsAre(2, 1, 32, 0x10008, 4, 0x20008, 128, 32, 16));
  EXPECT_THAT(requestsFor({1}), ElementsAre(2, 1, 32));
}

}  // namespace
}  // namespace inkcount
