/*
 * Follows the path from a page's device format and an object's class to one record of the built-in
 * configuration. First come the mappings between colour spaces and pixel formats, then the byte
 * layout and match modes of the selection key, and then the path as a whole: a TestPage gives a
 * context, RMKeyBuild its key, and ColorConfigFindRecord the record with its output profile. The
 * version rule and the threshold tables of the screens are checked on their own, without a page.
 */
#include "xpsrip/ccm/config.h"

#include <algorithm>

#include "tests/ccm/test_page.h"
#include "xpsrip/ccm/built_in_data.h"

namespace inkcount {
namespace {

using Id = RMColorSpaceId;

TEST(ColorTypes, FormatsFollowFromSpaces) {
  using enum ColorFormat;
  EXPECT_EQ(RMPixelFormatFromSpace(Id::kSRGB, 8), kRGB8i24);
  EXPECT_EQ(RMPixelFormatFromSpace(Id::kDeviceCMYK, 8), kCMYK8i32);
  EXPECT_EQ(RMPixelFormatFromSpace(Id::kDeviceCMYK, 2), kCMYK2);
  EXPECT_EQ(RMPixelFormatFromSpace(Id::kDeviceGray, 8), kGray8);
  // A depth or a space id that has no format falls back to kK1, so a result of kK1 does not prove
  // that one-bit black was asked for.
  EXPECT_EQ(RMPixelFormatFromSpace(Id::kSRGB, 3), kK1);
  EXPECT_EQ(RMPixelFormatFromSpace(Id{300}, 8), kK1);
  EXPECT_EQ(RMFormatFromICCSpace(ICCSpace::kGray, 8), kK8);
  EXPECT_EQ(RMFormatFromICCSpace(ICCSpace::kRGB, 16), kRGB16i48);
  // From an ICC space the failure shows: four colorants have a generic additive format, nine give
  // kNone.
  EXPECT_EQ(RMFormatFromICCSpace(ICCColorantSpace(4), 8), kAdditive4c8i32);
  EXPECT_EQ(RMFormatFromICCSpace(ICCColorantSpace(9), 8), kNone);
  EXPECT_EQ(RMFormatModel(kRGB8i32), Id::kBasicRGB);
  EXPECT_EQ(RMFormatModel(kK8), Id::kBasicBlack);
  EXPECT_EQ(RMFormatModel(kNone), Id::kUnknownModel);
  // Resolutions match within a tolerance: 600.4 still falls in class 7, while 601 falls in none
  // and gives 0.
  EXPECT_EQ(RMResolutionClass(600.4f), 7);
  EXPECT_EQ(RMResolutionClass(601), 0);
}

// Compares all 23 bytes of two keys, so a field that moves or changes its width is noticed even
// where lookups would still agree.
TEST(Config, KeysHaveTheirFixedLayout) {
  const auto records = kColorRenderingConfig.records;
  EXPECT_THAT(records[0].key.bits(), testing::ElementsAre(0x81, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0xFF, 0xFF,
                                                          0x8F, 0x04, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_THAT(records[47].key.bits(), testing::ElementsAre(0xFF, 0xFF, 0xFF, 0x07, 0x04, 0, 0, 0, 0, 0, 0, 0xF0, 0xFF,
                                                           0xFF, 0x8F, 0x10, 0, 0, 0, 0, 0, 0, 0));
}

TEST(Config, KeyModesTreatSetsAndIdsApart) {
  using enum ColorSelectionKey::Field;
  using enum ColorKeyMode;
  // The values are bit sets: 2 lies within 6, but 6 has a bit that 2 lacks, so covering works in
  // one direction only.
  const auto one = ColorSelectionKey().Add(kMediaClass, 2), all = ColorSelectionKey().Add(kMediaClass, 6);
  // An id is not a set and cannot be covered in part. kCovered and kSameSets overlook this one,
  // while kCoveredSameIds and kExact fail on it.
  const auto withId = ColorSelectionKey(one).SetId(kBlendId, 0xFFFF);
  EXPECT_TRUE(ColorKeyMatch(withId, all, kCovered));
  EXPECT_FALSE(ColorKeyMatch(all, one, kCovered));
  EXPECT_TRUE(ColorKeyMatch(one, all, kCoveredSameIds));
  EXPECT_FALSE(ColorKeyMatch(withId, all, kCoveredSameIds));
  EXPECT_TRUE(ColorKeyMatch(withId, one, kSameSets));
  EXPECT_FALSE(ColorKeyMatch(one, all, kSameSets));
  EXPECT_FALSE(ColorKeyMatch(withId, one, kExact));
}

TEST(Config, DeviceAndObjectClassSelectTheRecord) {
  using enum RMObjectClass;
  // The record numbers are positions in the configuration table, so a record inserted before them
  // shifts them. The two kCMYK8 rows differ in object class alone, which decides between the pure
  // black and the process black profile.
  const struct {
    ColorFormat format;
    RMObjectClass objectClass;
    int record;
    const Bytes* profile;
  } cases[] = {
      {ColorFormat::kRGB8i32, kPage, 47, &kSRGBProfile},
      {ColorFormat::kK8, kPage, 46, &kBlackReferenceProfile},
      {ColorFormat::kGray8, kText, 45, &kGrayProfile},
      {ColorFormat::kCMYK8, kText, 49, &kSWOPPureBlackProfile},
      {ColorFormat::kCMYK8, kImage, 50, &kSWOPProcessBlackProfile},
      {ColorFormat::kK1, kGraphics5, 4, &kBlackReferenceProfile},
      {ColorFormat::kCMY2, kText, 24, &kSCMYProfile},
      {ColorFormat::kCMYK4, kBlendedImage, 44, &kSWOPProcessBlackProfile},
      {ColorFormat::kRGB16i48, kImage, 53, &kSRGBProfile},
  };
  TestPool pool;
  for (const auto& c : cases) {
    const auto key = TestPage(pool, c.format).ContextFor(c.objectClass)->RMKeyBuild();
    const ColorRenderingRecord* record = ColorConfigFindRecord(kColorRenderingConfig, key);
    // Compares addresses, so another record with equal contents would not pass. It must be an
    // ASSERT, because the next line reads through the pointer.
    ASSERT_EQ(record, &kColorRenderingConfig.records[c.record]) << c.record;
    EXPECT_EQ(record->outputProfile, c.profile) << c.record;
  }
  // A record for one object class is not enough for a page: kK1 has record 4 for kGraphics5 above,
  // yet the page itself does not validate.
  EXPECT_EQ(TestPage(pool, ColorFormat::kK1).page->Validate(), RMStatus::kNoRenderingRecord);
  EXPECT_EQ(TestPage(pool, ColorFormat::kAdditive4c8).page->Validate(), RMStatus::kNoRenderingRecord);
}

TEST(Config, VersionAgreesUpToTheSecondDot) {
  EXPECT_TRUE(ColorConfigVersionCheck("4.0.1", "4.0.9"));
  // The text "4.0" also begins "4.01", so a comparison that ended before the second dot would
  // wrongly accept this pair.
  EXPECT_FALSE(ColorConfigVersionCheck("4.0.1", "4.01.1"));
  // Equal strings are not enough either; a major version of 5 is refused even against itself.
  EXPECT_FALSE(ColorConfigVersionCheck("5.0.1", "5.0.1"));
}

TEST(Screens, AreLinearAndClustered) {
  for (const RMScreenSet* set : {&kTextScreens, &kGraphicsScreens, &kImageScreens}) {
    for (const RMScreenSet::Screen& screen : set->screens) {
      const Bytes t = screen.thresholds;
      ASSERT_EQ(t.size(), size_t{screen.width} * screen.height);
      // A dot is on when the level reaches its threshold, so a threshold of 0 would print at level
      // 0, on blank paper.
      EXPECT_GE(*std::min_element(t.begin(), t.end()), 1);
      for (int level : {16, 64, 128, 240}) {
        const auto on = std::count_if(t.begin(), t.end(), [&](uint8_t threshold) { return level >= threshold; });
        // Level 64, for example, must turn on 64 / 255 = 25.1% of the cell, give or take two
        // points.
        EXPECT_NEAR(static_cast<double>(on) / t.size(), level / 255.0, 0.02);
      }
      // At half tone, noise would change between half of the neighbours and a dispersed dot between all.
      size_t edges = 0;
      // The neighbour is the pixel one row down; the modulo takes the last row back to the first,
      // as when the cell is tiled.
      for (size_t i = 0; i < t.size(); ++i) edges += (t[i] > 128) != (t[(i + screen.width) % t.size()] > 128);
      EXPECT_LT(static_cast<double>(edges) / t.size(), 0.4) << screen.width;
    }
  }
}

}  // namespace
}  // namespace inkcount
