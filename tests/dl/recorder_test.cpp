// The recorder and replay.
#include "tests/dl/fixture.h"

namespace inkcount {
namespace {

class DLList : public DLTest {
 protected:
  // The band is rows 0 to 15, which decides what the merging tests below count as covering it.
  Ref<DLRecorder> list = DLBuildCreate(context, ColorFormat::kRGB8i32, DLRecorder::kNoLimit, 0, 16);
};

TEST_F(DLList, IsChargedByChunksAndImagePlanes) {
  list = DLBuildCreate(context, ColorFormat::kK8, 1000);
  EXPECT_EQ(list->DLGetInfo(DLInfoKind::kMemoryBytes), 624u);
  for (int i = 0; i < 38; ++i) ASSERT_OK(list->DLFillSpan(0, 0, 1));
  // The list has grown to 1248 bytes, past its limit of 1000, and says so, yet it keeps the call:
  // the 40 replayed are 38 spans, this one and the alpha.
  EXPECT_EQ(list->DLFillSpan(0, 0, 1), DLStatus::kListFull);
  EXPECT_EQ(list->DLGetInfo(DLInfoKind::kListBytes), 1248u);
  EXPECT_OK(list->DLSetAlpha(1));
  EXPECT_EQ(CallsOf(*list).size(), 40u);

  const Ref<DLImage> image = AlphaImage({0, 0, 3, 0}, 4, {1, 2, 3, 4});
  image->pixmap.AddPlane({1, 1, 8}).producer = [](DLContext&, const DLPixmapPlane&, uint8_t*) { return DLStatus::kOk; };
  image->pixmap.AddPlane({1, 1, 16});
  // Still over the limit, but the image is held and charged: 4 bytes that it brought, and 8 + 16
  // for the two added planes, with or without a producer.
  EXPECT_EQ(list->DLDrawImage(image), DLStatus::kListFull);
  EXPECT_EQ(list->DLGetInfo(DLInfoKind::kResidentPlaneBytes), 4u);
  EXPECT_EQ(list->DLGetInfo(DLInfoKind::kProducedPlaneBytes), 24u);
  EXPECT_EQ(list->DLGetInfo(DLInfoKind::kImageCount), 1u);
}

TEST_F(DLList, HoldsWhatItNamesAndDropsRepeats) {
  {
    const Ref<DLImage> mask = AlphaImage({0, 0, 0, 0}, 1, {9});
    EXPECT_OK(list->DLSetSoftMask(DLSoftMaskListOf(mask), 0));
    // One reference is the test's and one the list's, so the mask outlives this block for the
    // replays.
    EXPECT_EQ(mask->refCount(), 2);
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_OK(list->DLSetObjectTag(DLObjectKind::kText, 0));
    EXPECT_OK(list->DLSetROP(kRopCopyPaint));
  }
  // Setting a transform makes the recorder forget the current tag, so the same tag after it is no
  // repeat.
  EXPECT_OK(list->DLSetColorTransform(nullptr));
  EXPECT_OK(list->DLSetObjectTag(DLObjectKind::kText, 0));
  EXPECT_OK(list->DLFinish());
  for (int i = 0; i < 2; ++i)
    EXPECT_THAT(CallsOf(*list), ElementsAre("softmask 1", "kind 1 0", "rop 240", "kind 1 0", "finish"));
}

TEST_F(DLList, RectanglesOverTheWholeBandMerge) {
  EXPECT_OK(list->DLSetColor({1}));
  EXPECT_OK(list->DLFillRect({10, 0, 50, 15}));
  EXPECT_EQ(list->DLBuildMergeRect({10, 1, 50, 15}, false), DLMergeResult::kNone);
  EXPECT_EQ(list->DLBuildMergeRect({10, -5, 50, 200}, false), DLMergeResult::kRedundant);
  // With the flag set, the recorded rectangle stays and takes the colour that is set next; colour
  // 1 is gone from the replay.
  EXPECT_EQ(list->DLBuildMergeRect({10, -5, 50, 200}, true), DLMergeResult::kRecolor);
  EXPECT_OK(list->DLSetColor({2}));
  EXPECT_OK(list->DLFillRect({60, 0, 70, 15}));
  // Colour 2 also serves the first rectangle, so the covered one is removed instead of recoloured,
  // and its replacement would have to be recorded.
  EXPECT_EQ(list->DLBuildMergeRect({60, 0, 70, 15}, true), DLMergeResult::kTrimmed);
  EXPECT_THAT(CallsOf(*list), ElementsAre("color 2 0 0", "rect 10 0 50 15"));
}

TEST_F(DLList, StripsAreCutWhereTheNextCoversThem) {
  const uint8_t steps[] = {0x03, 0x00};
  const auto strip = [&](int32_t xl) {
    const DLTrapezoid trapezoid{0, xl, 50, 16, 0, 0, steps};
    const DLMergeResult result = list->DLBuildMergeTrapezoid(trapezoid);
    EXPECT_OK(list->DLFillTrapezoid(trapezoid));
    return result;
  };
  EXPECT_EQ(strip(10), DLMergeResult::kNone);
  EXPECT_EQ(strip(8), DLMergeResult::kTrimmed);
  // The strip from 8 now ends at 22, two past the 20 where this one starts. For 49 the same cut
  // would give 51, so 50 stays.
  EXPECT_EQ(strip(20), DLMergeResult::kTrimmed);
  EXPECT_EQ(strip(49), DLMergeResult::kTrimmed);  // Its edge crosses the right one, which must not move outwards.
  EXPECT_THAT(CallsOf(*list), ElementsAre("trapezoid 0 8 22 16", "trapezoid 0 20 50 16", "trapezoid 0 49 50 16"));
}

TEST_F(DLList, GroupsGetTheBoxOfTheirMarksAndEmptyOnesVanish) {
  list->DLBeginGroup({});
  EXPECT_OK(list->DLFillSpan(1, 2, 3));
  list->DLBeginGroup({});
  EXPECT_OK(list->DLSetAlpha(7));
  EXPECT_OK(list->DLSetColor({5}));
  list->DLEndGroup();
  list->DLBeginGroup({});
  EXPECT_OK(list->DLFillRect({10, 10, 11, 12}));
  list->DLEndGroup();
  list->DLBeginGroup({});
  EXPECT_OK(list->DLFillSpan(0, 20, 20));
  // The span stays and counts as the outer group's own, whose box thus reaches over x 2 to 20 and
  // y 0 to 12.
  list->DissolveGroup();
  list->DLEndGroup();
  EXPECT_THAT(CallsOf(*list), ElementsAre("begin 2 0 20 12", "span 1 2 3", "color 5 0 0", "begin 10 10 11 12",
                                          "rect 10 10 11 12", "end", "span 0 20 20", "end"));
}

TEST_F(DLList, AFailedReplayEndsItsGroupsAndGivesTheFirstFailure) {
  list->DLBeginGroup({});
  list->DLBeginGroup({});
  EXPECT_OK(list->DLFillSpan(1, 2, 3));
  EXPECT_OK(list->DLFillSpan(1, 3, 3));
  EXPECT_OK(list->DLFinish());

  CallLog log(context);
  log.failingCall = "span 1 2 3";
  // The second span is skipped, but both open groups are still ended and the target is still
  // finished.
  EXPECT_EQ(DLReplay(*list, log), DLStatus::kProducerFailed);
  EXPECT_THAT(log.calls, ElementsAre("begin 2 1 3 1", "begin 2 1 3 1", "span 1 2 3", "end", "end", "finish"));

  log.failure = DLStatus::kClipStackEmpty;
  EXPECT_EQ(DLReplay(*list, log), DLStatus::kClipStackEmpty);
  // With this filter as the third argument, a clip failure no longer fails the replay.
  EXPECT_OK(DLReplay(*list, log, DLStatusOkClip));
  for (const char* call : {"begin 2 1 3 1", "end", "finish"}) {
    log.failingCall = call;
    EXPECT_TRUE(Failed(DLReplay(*list, log))) << call;
  }
}

}  // namespace
}  // namespace inkcount
