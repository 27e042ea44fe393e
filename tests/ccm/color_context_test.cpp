/*
 * Drives colour contexts through changes of space, profile, intent and object class, and checks
 * what they bind. The usual path is to change a context, call Validate(), and then look at the
 * record that device() returns or at converted colours. Contexts share spaces, screens and
 * records, so many checks compare identity rather than content. Hosts, modules and a profile
 * reader defined here stand at the other end of the interfaces, and the pool counts allocations or
 * makes them fail.
 */
#include "xpsrip/ccm/color_context.h"

#include <algorithm>
#include <map>
#include <utility>

#include "tests/ccm/test_page.h"
#include "tests/support/test_profiles.h"
#include "xpsrip/ccm/built_in_data.h"
#include "xpsrip/ccm/config.h"
#include "xpsrip/ccm/module.h"
#include "xpsrip/ccm/registry.h"

namespace inkcount {
namespace {

using enum RMRole;
using Id = RMColorSpaceId;
constexpr RMStatus kOk = RMStatus::kOk;

// Validates first, so that the device record reflects the latest changes. The cast is unchecked
// and needs screens that were made as TestScreen, and `colorant` must lie within their number. The
// result refers to the bound screen itself, not to a copy, so its address shows whether two
// contexts share it.
const RMScreenSpec& ScreenOf(RMInfo& context, size_t colorant) {
  std::span<const Ref<RMColorantObject>> screens;
  EXPECT_EQ(context.Validate(), kOk);
  EXPECT_EQ(RMGetColorantObjects(*context.device(), RMKind::kScreens, screens), kOk);
  return static_cast<const TestScreen&>(*screens[colorant]).spec;
}

TEST(ColorContext, SRGBIsOneSpaceForEveryRoleAndClass) {
  TestPool pool;
  TestPage test(pool, ColorFormat::kRGB8i32);
  const Ref<RMInfo> text = test.ContextFor(RMObjectClass::kText), twin = test.ContextFor(RMObjectClass::kText);
  const Ref<RMInfo> image = test.ContextFor(RMObjectClass::kImage);
  for (RMInfo* context : {text.get(), twin.get(), image.get()}) {
    ASSERT_EQ(context->Validate(), kOk);
    for (RMRole role : {kSource, kBlend, kOutput}) EXPECT_EQ(context->spaceId(role), Id::kFirstRegistered);
  }
  // Two contexts of the same class and settings end up with one device record; the image context
  // has a record of its own.
  EXPECT_EQ(text->device(), twin->device());
  EXPECT_EQ(image->device()->objectClass(), RMObjectClass::kImage);
  EXPECT_EQ(text->FindClass(RMObjectClass::kImage), image.get());
}

// The first cycle may allocate whatever it needs. The second makes the same changes and must find
// everything already there, so the pool's count of attempts may not move.
TEST(ColorContext, ReturningToASpaceBuildsNothing) {
  TestPool pool;
  TestPage test(pool, ColorFormat::kRGB8i32);
  const Ref<RMInfo> images = test.ContextFor(RMObjectClass::kImage);
  RMInfo& context = *images;
  const ByteVector profile = MakeMatrixProfile(0, {1.8});
  auto cycle = [&] {
    ASSERT_EQ(context.SetSpaceId(kSource, Id::kProfile), kOk);
    ASSERT_EQ(InstallProfile(context, kSource, profile), kOk);
    ASSERT_EQ(context.Validate(), kOk);
    ASSERT_EQ(context.SetSpaceId(kSource, Id::kSRGB), kOk);
    // Without a profile, this settles the space that the id selected just before. Source and
    // output are then the same object.
    ASSERT_EQ(RMInstallColorSpace(context, kSource, nullptr), kOk);
    EXPECT_EQ(context.space(kSource), context.space(kOutput));
    ASSERT_EQ(context.Validate(), kOk);
  };
  cycle();
  const uint64_t allocations = pool.attempts();
  cycle();
  EXPECT_EQ(pool.attempts(), allocations);
  // Selecting the id that is already current leaves nothing to validate.
  ASSERT_EQ(context.SetSpaceId(kSource, Id::kSRGB), kOk);
  EXPECT_FALSE(context.NeedsUpdate());
}

// The page asks for saturation, but the installed profile brings perceptual. Going back to sRGB
// restores saturation, and selecting the profile again by its id restores both the same space and
// the perceptual intent.
TEST(ColorContext, ProfileBringsItsIntentAndKeepsItUnderItsId) {
  TestPool pool;
  TestPage test(pool, ColorFormat::kRGB8i32, RMIntent::kSaturation);
  const Ref<RMInfo> context = test.ContextFor(RMObjectClass::kGraphics);
  ASSERT_EQ(context->Validate(), kOk);
  ASSERT_EQ(InstallProfile(*context, kSource, kSWOPInputProfile), kOk);
  EXPECT_EQ(context->intent(kSource), RMIntent::kPerceptual);

  RMColorSpec color;
  ASSERT_EQ(RMColorSpecSet(color, context->spaceId(kSource), context.get(), kSource), kOk);
  EXPECT_EQ(color.id, Id{258});
  EXPECT_EQ(color.count, 4);

  ASSERT_EQ(context->SetSpaceId(kSource, Id::kSRGB), kOk);
  EXPECT_EQ(context->intent(kSource), RMIntent::kSaturation);
  ASSERT_EQ(context->SetSpaceId(kSource, color.id), kOk);
  EXPECT_EQ(context->space(kSource), color.space);
  EXPECT_EQ(context->intent(kSource), RMIntent::kPerceptual);

  // An id that was never registered fails at once, and Validate() reports the same error
  // afterwards instead of falling back to the previous space.
  EXPECT_EQ(context->SetSpaceId(kSource, Id{300}), RMStatus::kSpaceNotFound);
  EXPECT_EQ(context->Validate(), RMStatus::kSpaceNotFound);
  EXPECT_EQ(context->SetIntent(kSource, RMIntent{8}), RMStatus::kNoRoute);
}

TEST(ColorContext, RegisteredIdsNeverRunOut) {
  TestPool pool;
  TestPage test(pool, ColorFormat::kRGB8i32);
  ByteVector profile(kBlackReferenceProfile.begin(), kBlackReferenceProfile.end());
  // This installs 65999 different profiles, more than 16 bits can number. Ids may therefore come
  // round again, but one must stay in the dynamic range and differ from the id just before it.
  for (uint32_t i = 1; i < 66000; ++i) {
    // Byte 84 is where the profile ID starts in an ICC header, so the profiles differ while their
    // colour data stays the same.
    StoreWord(profile, 84, i);
    const Id previous = test.page->spaceId(kSource);
    ASSERT_EQ(InstallProfile(*test.page, kSource, profile), kOk);
    ASSERT_TRUE(RMIsDynamicColorSpace(test.page->spaceId(kSource)));
    ASSERT_NE(test.page->spaceId(kSource), previous);
  }
}

// Whoever remembers a space that it no longer holds, to see later whether a context binds the same one, goes by its
// serial number: a new space may come to lie where a freed one did.
TEST(ColorContext, ASpaceAtAFreedOnesAddressHasANewSerial) {
  TestPool pool;
  TestPage test(pool, ColorFormat::kRGB8i32);
  ByteVector profile(kBlackReferenceProfile.begin(), kBlackReferenceProfile.end());
  // Maps an address to the serial last seen there. The pointers serve as keys and are not followed
  // once the space may have been freed.
  std::map<const RMColorSpace*, uint64_t> seen;
  int reused = 0;
  for (uint32_t i = 1; i < 20; ++i) {
    StoreWord(profile, 84, i);
    ASSERT_EQ(InstallProfile(*test.page, kSource, profile), kOk);
    const RMColorSpace* space = test.page->space(kSource).get();
    const auto [at, fresh] = seen.try_emplace(space, space->serial());
    if (!fresh) {
      ++reused;
      // The exchange hands back the old serial for the comparison and stores the new one, so that
      // a third space at this address is compared with the second.
      EXPECT_NE(space->serial(), std::exchange(at->second, space->serial())) << i;
    }
  }
  // Without a reused address the loop has compared nothing, so the test reports a skip rather than
  // a pass.
  if (reused == 0) GTEST_SKIP() << "The heap gave no space the address of another.";
}

TEST(ColorContext, DefaultOutputFollowsTheClassButAProfileStays) {
  TestPool pool;
  TestPage test(pool, ColorFormat::kCMYK8);
  const Ref<RMInfo> context = test.ContextFor(RMObjectClass::kText);
  ASSERT_EQ(context->Validate(), kOk);
  // Holding the record keeps it alive through the changes below, as a display list would, so that
  // the end of the test can show it unaltered.
  const Ref<RMData> recorded = context->device();
  const Ref<RMColorSpace> pureBlack = recorded->outputSpace();

  context->SetAttributes({.objectClass = RMObjectClass::kImage});
  ASSERT_EQ(context->Validate(), kOk);
  // The class changes the default output space, while the blend space stays the same object.
  EXPECT_NE(context->device()->outputSpace(), pureBlack);
  EXPECT_EQ(context->device()->blendSpace(), recorded->blendSpace());

  // An RGB profile cannot describe the output of a CMYK device. The refusal leaves the context
  // usable for the CMYK profile that follows.
  EXPECT_EQ(InstallProfile(*context, kOutput, kSRGBProfile), RMStatus::kInvalidProfile);
  ASSERT_EQ(InstallProfile(*context, kOutput, kSWOPInputProfile), kOk);
  const Ref<RMColorSpace> installed = context->space(kOutput);
  // The record with the same key, which a display list still holds, must not bring the old output back.
  context->SetAttributes({.objectClass = RMObjectClass::kText});
  ASSERT_EQ(context->Validate(), kOk);
  EXPECT_EQ(context->device()->outputSpace(), installed);
  // The context moved on to another output, but the record taken earlier still has the space it
  // was made with.
  EXPECT_EQ(recorded->outputSpace(), pureBlack);
}

TEST(ColorContext, ScreensSuitTheDepthAndAreShared) {
  TestPool pool;
  TestPage mono(pool, ColorFormat::kK1), fourBit(pool, ColorFormat::kCMYK4);
  const Ref<RMInfo> graphics = mono.ContextFor(RMObjectClass::kGraphics);
  EXPECT_EQ(ScreenOf(*graphics, 0).kind, RMScreenSpec::Kind::kThreshold);
  EXPECT_THAT(ScreenOf(*graphics, 0).thresholds, testing::ElementsAreArray(kGraphicsScreens.screens[0].thresholds));
  // Equal addresses show that the two graphics classes share one screen, not merely equal
  // thresholds.
  EXPECT_EQ(&ScreenOf(*mono.ContextFor(RMObjectClass::kGraphics4), 0), &ScreenOf(*graphics, 0));

  const Ref<RMInfo> text = fourBit.ContextFor(RMObjectClass::kText);
  // Black is the last of the four colorants, hence index 3.
  const RMScreenSpec& black = ScreenOf(*text, 3);
  EXPECT_EQ(black.kind, RMScreenSpec::Kind::kMapped);
  EXPECT_EQ(black.width, 16);
  // Four bits allow the outputs 0 to 15. Level 42 still gives 14, and 43 already reaches the full
  // 15.
  EXPECT_THAT((ByteVector{black.levelMap[0], black.levelMap[3], black.levelMap[42], black.levelMap[43]}),
              testing::ElementsAre(0, 1, 14, 15));
}

// Supplies a screen and the output profile from memory that it takes back, and an unsuitable source profile.
struct SupplyingHost : RMColorHost {
  // Notes the size of each batch, to show how the requests were grouped, and counts the answers
  // given, which ReleaseColorantFormats() has to bring back to zero. Requests of other kinds stay
  // unanswered.
  RMStatus QueryColorantFormats(std::span<RMRequest> requests) override {
    batches.push_back(requests.size());
    for (RMRequest& request : requests) {
      if (request.kind == RMKind::kScreens) request.answer = RMScreenSet{{{{2, 1, thresholdBits, thresholds}}}};
      if (request.kind == RMKind::kOutput || request.kind == RMKind::kSource) request.answer = RMProfileSource(gray);
      outstanding += request.answered();
    }
    return kOk;
  }
  // Drops the buffers behind the answers. A context that had kept pointers into them instead of
  // copies would no longer find the thresholds or the profile.
  RMStatus ReleaseColorantFormats(std::span<RMRequest> requests) override {
    outstanding -= requests.size();
    gray = ByteVector();
    thresholds = ByteVector();
    return kOk;
  }

  ByteVector gray{kGrayProfile.begin(), kGrayProfile.end()}, thresholds{1, 200};
  uint16_t thresholdBits = 1;
  std::vector<size_t> batches;
  size_t outstanding = 0;
};

TEST(ColorContext, HostAnswersAreCheckedCopiedAndReleased) {
  TestPool pool;
  SupplyingHost host;
  RMColorantList list = RMColorantListInit(ColorFormat::kK1);
  // The kinds in `hostSupplied` must come from the host, while one in `hostFormats` may be
  // refused: the gray source profile does not suit, and the context still works. The two sets
  // arrive as separate batches, of 2 and 1 requests.
  list.hostSupplied = {RMKind::kOutput, RMKind::kScreens};
  list.hostFormats = {RMKind::kSource};
  const Ref<RMInfo> context = TestPage(pool, ColorFormat::kK1, list, &host).ContextFor(RMObjectClass::kText);

  EXPECT_THAT(ScreenOf(*context, 0).thresholds, testing::ElementsAre(1, 200));
  EXPECT_THAT(ConvertColor(*context, {0.25f, 0.25f, 0.25f}), Near({0.25f}, 0.002f));  // light, not ink
  EXPECT_THAT(host.batches, testing::ElementsAre(2, 1));
  EXPECT_EQ(host.outstanding, 0u);

  // The same list without a host leaves the required kinds with no supplier.
  EXPECT_EQ(TestPage(pool, ColorFormat::kK1, list, nullptr).page->Validate(), RMStatus::kNothingToWorkWith);
}

TEST(ColorContext, AHostsLevelScreenIsTakenOnlyWhenItFitsTheDevice) {
  using enum RMScreenSpec::Kind;
  // The host's screen is 2 by 1 cells, and a cell needs one threshold for each level above zero: 2
  // * 3 = 6 at two bits, 2 * 15 = 30 at four. So 29 is one short, and the last case is complete
  // but has the wrong depth for its device.
  const struct {
    ColorFormat format;
    uint16_t thresholdBits;
    size_t thresholds;
    RMScreenSpec::Kind kind;  // kMapped is the built-in screen, which stands in for a refused one
  } cases[] = {{ColorFormat::kK2, 2, 6, kLevels},
               {ColorFormat::kK4, 4, 30, kLevels},
               {ColorFormat::kK4, 4, 29, kMapped},
               {ColorFormat::kK4, 2, 6, kMapped}};
  for (const auto& c : cases) {
    TestPool pool;
    SupplyingHost host;
    host.thresholdBits = c.thresholdBits;
    host.thresholds.assign(c.thresholds, 99);
    RMColorantList list = RMColorantListInit(c.format);
    list.hostFormats = {RMKind::kScreens};
    const Ref<RMInfo> context = TestPage(pool, c.format, list, &host).ContextFor(RMObjectClass::kText);
    const RMScreenSpec& screen = ScreenOf(*context, 0);
    EXPECT_EQ(screen.kind, c.kind) << c.thresholds;
    // The width tells the screens apart as well: 2 for the host's, 51 for the built-in one.
    EXPECT_EQ(screen.width, c.kind == kLevels ? 2 : 51) << c.thresholds;
  }
}

struct TestTable : RMColorantObject {
  explicit TestTable(Bytes table) : entries(table.begin(), table.end()) {}
  ByteVector entries;
};

// Takes its tables from a configuration of its own.
struct TableModule final : RMModule {
  // Offers a kind as long as the context has no object bound for it, so what Install() has bound
  // is not supplied again.
  bool CanSupply(const RMInfo& context, RMKind kind) const override {
    return !context.colorantObjects(kind).objects[0];
  }
  // The record takes the key of the request itself, so the lookup matches whatever is asked for,
  // and the outcome depends on `tables` alone. The configuration lives just for this call.
  RMStatus Configure(const RMInfo& context, RMRequest& request) const override {
    ColorRenderingRecord record{.key = request.key, .tables = tables};
    return ColorConfigQuery({.records = {&record, 1}}, request, context.registry().environment());
  }
  bool Check(const RMRequest& request) const override { return std::holds_alternative<RMTableSet>(request.answer); }
  // Makes as many objects as the kind has on this device: on CMYK, one for the class table and
  // four for the colorant tables. The std::get relies on Check() having accepted the answer.
  RMStatus Install(RMInfo& context, const RMRequest& request) const override {
    RMColorantObjects made;
    for (int i = 0; i < RMColorantObjectCount(request.kind, request.colorFormat); ++i) {
      made.objects[i] = MakeRef<TestTable>(context.registry().pool(), std::get<RMTableSet>(request.answer).tables[i]);
    }
    context.Bind(request.kind, made);
    return RMStatus::kOk;
  }

  // The places stand for the class, group and colorant tables, in this order. The module does not
  // own the sets, and a null means that it has none.
  std::array<const RMTableSet*, 3> tables{};
};

TEST(ColorContext, AClientsModuleBringsTablesToTheDevice) {
  const ByteVector light(256, 10), dark(256, 200);
  // Black, the last colorant, gets the dark table, so the last object is the dark one for either
  // kind.
  const RMTableSet forDevice{{dark}}, forColorants{{light, light, light, dark}};
  TableModule module;
  module.tables = {&forDevice, nullptr, &forColorants};
  RMColorantList list = RMColorantListInit(ColorFormat::kCMYK8);
  // A kind has to be named in the list and also have the module in its slot. The list keeps what
  // earlier calls added.
  const auto serve = [&](RMKind kind) {
    list.kinds.Add(kind);
    list.modules[ToNumber(kind)] = &module;
  };
  serve(RMKind::kClassTable);
  serve(RMKind::kColorantTable);

  TestPool pool;
  const Ref<RMInfo> context = TestPage(pool, ColorFormat::kCMYK8, list, nullptr).ContextFor(RMObjectClass::kText);
  ASSERT_EQ(context->Validate(), kOk);
  std::span<const Ref<RMColorantObject>> tables;
  for (const auto& [kind, count] : {std::pair(RMKind::kClassTable, 1u), {RMKind::kColorantTable, 4u}}) {
    ASSERT_EQ(RMGetColorantObjects(*context->device(), kind, tables), kOk);
    ASSERT_EQ(tables.size(), count);
    EXPECT_EQ(static_cast<const TestTable&>(*tables.back()).entries, dark);
  }
  // The list did not name this kind when the context was made, so asking for it is an error rather
  // than an empty result.
  EXPECT_EQ(RMGetColorantObjects(*context->device(), RMKind::kGroupTable, tables), RMStatus::kInconsistent);

  // Now the kind is named, but the module has a null in its place, so validation fails.
  serve(RMKind::kGroupTable);
  EXPECT_EQ(TestPage(pool, ColorFormat::kCMYK8, list, nullptr).ContextFor(RMObjectClass::kText)->Validate(),
            RMStatus::kModuleRefused);
}

// These lists fail while the page is being set up, so the status is there without a call to
// Validate().
TEST(ColorContext, InitReportsABadList) {
  TestPool pool;
  EXPECT_EQ(TestPage(pool, ColorFormat::kK8, {.kinds = {RMKind::kClassTable}}, nullptr).status,
            RMStatus::kNoDefaultModule);
  EXPECT_EQ(TestPage(pool, ColorFormat::kK8, {{RMKind::kSource}, {RMKind::kBlend}}, nullptr).status,
            RMStatus::kMissingResource);
}

TEST(ColorContext, ProfileMayComeThroughAReader) {
  struct Reader : RMProfileReader {
    bool Open() override { return ++open == 1; }
    bool Close() override { return --open == 0; }
    // Copies the bytes in either case and reports failure only through its result, so a caller
    // that ignored it would see a good profile.
    bool Read(size_t offset, std::span<uint8_t> buffer) override {
      std::copy_n(&kSWOPInputProfile[offset], buffer.size(), buffer.begin());
      return open == 1 && offset + buffer.size() <= readable;
    }
    int open = 0;
    size_t readable = 1000;
  } reader;
  TestPool pool;
  TestPage test(pool, ColorFormat::kRGB8i32);
  const RMProfileSource source(reader, kSWOPInputProfile.size());
  EXPECT_EQ(RMInstallColorSpace(*test.page, kSource, &source), RMStatus::kInvalidProfile);
  // The second attempt succeeds only if the failed one closed the reader, since Open() refuses to
  // nest.
  reader.readable = source.size();
  EXPECT_EQ(RMInstallColorSpace(*test.page, kSource, &source), kOk);
  EXPECT_EQ(reader.open, 0);
}

TEST(ColorContext, RecoversFromEveryAllocationFailure) {
  const ByteVector profile = MakeMatrixProfile(0, {1.8});
  // The body runs anew for each failing allocation, which may already hit the page or the context;
  // then there is nothing left to draw with.
  ForEachAllocationFailure([&](TestPool& pool) {
    TestPage test(pool, ColorFormat::kCMYK1);
    const Ref<RMInfo> context = test.page ? test.ContextFor(RMObjectClass::kText) : nullptr;
    if (!context) return;
    ByteVector result;
    auto draw = [&] {
      RETURN_IF_FAILED(InstallProfile(*context, kSource, profile));
      return ConvertPixels(*context, ByteVector{255, 255, 255, 0, 0, 0}, result);
    };
    // Running out of memory must be reported as such and must not spoil the context: the same one
    // has to finish the drawing once allocations succeed again.
    if (const RMStatus status = draw(); Failed(status)) {
      EXPECT_EQ(status, RMStatus::kOutOfMemory);
      pool.StopFailing();
      EXPECT_EQ(draw(), kOk);
    }
    // White needs no ink, and black text comes out as pure black, 255 in the fourth channel alone.
    // The results must match whether or not an attempt failed before.
    EXPECT_THAT(result, testing::ElementsAre(0, 0, 0, 0, 0, 0, 0, 255));
  });
}

}  // namespace
}  // namespace inkcount
