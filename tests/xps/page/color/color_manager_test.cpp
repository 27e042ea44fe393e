/*
 * Checks colours from their markup text to the finished pixel, then the cache that keeps Lab
 * values. The page tests build a package with embedded profiles, paint the left half of a page and
 * sample it, comparing channels within a tolerance because profile conversions round. The ticket
 * test renders its pages through one job and again separately, so that state carried between pages
 * would show. The cache test works without a page description and depends on its order: a route is
 * followed before a value is kept or looked up.
 */
#include "xpsrip/xps/page/color/color_manager.h"

#include <gtest/gtest.h>

#include "tests/ccm/test_page.h"
#include "tests/support/render_xps.h"
#include "tests/support/test_pool.h"
#include "xpsrip/base/bytes.h"
#include "xpsrip/ccm/built_in_data.h"

namespace inkcount {
namespace {

// Goes into the start tag of a page, so that a case can run both with and without it.
constexpr char kOpaque[] = R"(xmlns:k="http://example.com/imaging/RVX/8.0ignorable" k:Opaque="true")";

XpsBuilder WithProfiles() {
  constexpr char kType[] = "application/vnd.ms-color.iccprofile";
  XpsBuilder xps;
  xps.AddResource("/cmyk.icc", kType, std::string(AsText(kSWOPInputProfile)));
  xps.AddResource("/rgb.icc", kType, std::string(AsText(kSRGBProfile)));
  xps.AddResource("/gray.icc", kType, std::string(AsText(kGrayProfile)));
  // Five hundred letters are no profile, yet the part exists. This separates an unusable profile,
  // which is replaced, from an absent one, which fails the page.
  xps.AddResource("/junk.icc", kType, std::string(500, 'x'));
  return xps;
}

std::string LeftHalf(std::string_view color) {
  return R"(<Path Data="M 0,0 H 32 V 64 H 0 Z" Fill=")" + std::string(color) + R"("/>)";
}

// Compares the three low bytes one at a time, so a large error in one channel cannot hide behind
// two good ones.
testing::AssertionResult IsNear(uint32_t color, uint32_t wanted, int tolerance) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(int(color >> shift & 0xFF) - int(wanted >> shift & 0xFF)) <= tolerance) continue;
    return testing::AssertionFailure() << std::hex << color << " is not near " << wanted;
  }
  return testing::AssertionSuccess();
}

TEST(Colors, EverySyntaxReachesThePage) {
  // Components out of range are clamped: sc#1.5,0.5,-.5 becomes 1, 0.5 and 0, and linear 0.5
  // encodes to 0xBC. With four numbers the first is alpha, so the 9 counts as 1. Profile names
  // match whatever their case. When the profile does not fit, the number of components after alpha
  // picks the space: four give CMYK yellow, three give RGB, one gives gray.
  const struct {
    const char* text;
    uint32_t rgb;
    int tolerance;
  } kCases[] = {
      {"#12aB56", 0x12AB56, 0},
      {" #FF123456 and more", 0x123456, 0},
      {"sc#1.5, 0.5 ,-.5", 0xFFBC00, 2},
      {"sc#9,0.2,0.2,0.2", 0x7C7C7C, 2},
      {"ContextColor /rgb.icc 1,0.2,0.4,2", 0x3366FF, 2},
      {"ContextColor /cmyk.icc 1,0,0,0,0", 0xFFFFFF, 0},
      {"ContextColor /CMYK.icc 1,0,0,1,0", 0xFFF000, 20},
      {"ContextColor /gray.icc 1,1,0,0", 0xFFFFFF, 2},
      // A profile that is none, or has other channels, gives way to the default space.
      {"ContextColor /junk.icc 1,0,0,1,0", 0xFFF000, 20},
      {"ContextColor /cmyk.icc 1,0.2,0.4,1", 0x3366FF, 2},
      {"ContextColor /cmyk.icc 1,0", 0x000000, 0},
  };
  for (const auto& c : kCases) {
    for (const char* attributes : {"", kOpaque}) {
      const RenderedPage page = RenderXps(WithProfiles().AddPage(LeftHalf(c.text), 64, 64, attributes));
      ASSERT_TRUE(page.ok()) << c.text << page.log;
      EXPECT_TRUE(IsNear(page.raster.color(10, 10), c.rgb, c.tolerance)) << c.text << " " << attributes;
    }
  }
  // Alpha comes first in all three syntaxes. Half black over white leaves 255 * 0.5, about 0x7F.
  for (const char* half : {"#80000000", "sc#0.5,0,0,0", "ContextColor /rgb.icc 0.5,0,0,0"}) {
    EXPECT_TRUE(IsNear(RenderXps(WithProfiles().AddPage(LeftHalf(half), 64, 64)).raster.color(10, 10), 0x7F7F7F, 1))
        << half;
  }
}

TEST(Colors, BadOnesFailThePage) {
  using enum XPSErrorCode;
  // Hex needs 6 or 8 digits, colour names are not accepted, and a number may not end in its
  // decimal point. 1e999 overflows and is refused, unlike the merely large 9, which is clamped.
  const std::pair<const char*, XPSErrorCode> kCases[] = {
      {"#123", kIncorrectType},        {"#123456789", kIncorrectType},
      {"zzz", kIncorrectType},         {"Cyan", kIncorrectType},
      {"sc#1,1", kInvalidValue},       {"sc#1.,1,1", kInvalidValue},
      {"sc#1e999,1,1", kInvalidValue}, {"ContextColor /rgb.icc", kInvalidValue},
  };
  for (const auto& [text, code] : kCases)
    EXPECT_EQ(RenderXps(WithProfiles().AddPage(LeftHalf(text))).status, code) << text;
  // Only failure is required here, not a certain code. Two components after alpha match none of
  // the spaces for one, three or four.
  for (const char* text : {"ContextColor /absent.icc 1,0,0,0", "ContextColor /rgb.icc 1,0,0"}) {
    EXPECT_FALSE(RenderXps(WithProfiles().AddPage(LeftHalf(text))).ok()) << text;
  }
}

TEST(Colors, PaperStaysWhiteUnderEveryTicketWhateverCameBefore) {
  const std::string device = TicketParameter("PageDeviceColorSpaceProfileURI", "/rgb.icc");
  const std::string tickets[] = {
      "",
      TicketFeature("PageBlendColorSpace", "ICCProfile") +
          TicketParameter("PageBlendColorSpaceICCProfileURI", "/cmyk.icc"),
      TicketFeature("PageBlendColorSpace", "scRGB"),
      TicketFeature("PageDeviceColorSpaceUsage", "OverrideDeviceDefault") + device,
      TicketFeature("PageDeviceColorSpaceUsage", "OverrideDeviceDefault") + device +
          TicketFeature("PageOutputColor", "Grayscale"),
      TicketFeature("PageDeviceColorSpaceUsage", "MatchToDefault") + device,
      TicketFeature("PageICMRenderingIntent", "RelativeColorimetric") + TicketFeature("PageOutputColor", "Monochrome"),
  };
  XpsBuilder xps = WithProfiles();
  const std::string body =
      LeftHalf("ContextColor /rgb.icc 0.5,0.8,0.1,0.1") + R"(<Path Data="M 60,0 h 4 v 64 h -4 Z" Fill="#000000"/>)";
  // The ticket belongs to the page added just before it, so page index and ticket index agree.
  for (const std::string& ticket : tickets) xps.AddPage(body, 64, 64).SetPageTicket(ticket);

  TestPool pool;
  TestXpsJob job(pool, xps.Build());
  for (int32_t index = 0; index < std::ssize(tickets); ++index) {
    SCOPED_TRACE(tickets[index]);
    const RenderedPage page = job.Render({.pageIndex = index, .dpi = 96});
    ASSERT_TRUE(page.ok()) << page.log;
    // Column 45 lies between the half that ends at 32 and the bar that starts at 60, so it is bare
    // paper and must be exactly white.
    EXPECT_EQ(page.raster.color(45, 10), PageRaster::kWhite);
    // Asks for the whole bar, 256 pixels, and a fifth of the left half, 409 of 2048. The rest of
    // the half may stay white, as when a ticket asks for monochrome output.
    EXPECT_GT(page.raster.CountInked(), 4 * 64 + 32 * 64 / 5);
    EXPECT_TRUE(IsNear(page.raster.color(62, 10), 0x000000, 60));
    // The same page rendered by itself must give identical pixels, so nothing may carry over from
    // the pages and tickets before it.
    EXPECT_EQ(page.raster.pixels(), RenderXps(xps, index).raster.pixels());
  }
}

// A kept colour is given back only for the way into Lab that it was kept for, and only for the very bits of its
// components and its count.
TEST(Colors, TheComparableCacheAnswersOnlyForTheWayItKeptFor) {
  TestPool pool;
  TestPage page(pool, ColorFormat::kRGB8i32);
  ASSERT_EQ(page.status, RMStatus::kOk);
  ASSERT_EQ(page.page->Validate(), RMStatus::kOk);
  // Builds a route from sRGB to Lab that differs between calls only in the role of its input,
  // which is enough for the cache to treat it as another way.
  const auto route = [&](RMRole role) {
    RMColorSpec input, lab;
    EXPECT_EQ(RMColorSpecSet(input, RMColorSpaceId::kSRGB, page.page.get(), role), RMStatus::kOk);
    EXPECT_EQ(RMColorSpecSet(lab, RMColorSpaceId::kLab, nullptr, RMRole::kComparison), RMStatus::kOk);
    RMColorRoute found;
    EXPECT_EQ(found.Resolve(input, lab, *page.page), RMStatus::kOk);
    return found;
  };
  RMColorSpec color;
  color.count = 3;
  color.components = {0.25f, 0, 1};
  const XPSComparableCache::Lab kept = {50, -3, 7};
  XPSComparableCache::Lab found{};

  XPSComparableCache cache;
  EXPECT_FALSE(cache.Find(color, found));
  cache.Follow(route(RMRole::kSource));
  cache.Keep(pool, color, kept);
  ASSERT_TRUE(cache.Find(color, found));
  EXPECT_EQ(found, kept);
  cache.Follow(route(RMRole::kSource));  // found again, the same way
  EXPECT_TRUE(cache.Find(color, found));
  // Another value, zero of the other sign, and a component beyond the count.
  for (const auto& [component, value] : {std::pair{0, 0.5f}, {1, -0.0f}, {7, 0.5f}}) {
    // -0.0f equals 0 as a float, so a comparison by value would wrongly find it; the bits differ.
    // Component 7 is outside the count of 3 but still takes part in the match.
    RMColorSpec other = color;
    other.components[component] = value;
    EXPECT_FALSE(cache.Find(other, found)) << component << " " << value;
  }
  RMColorSpec fewer = color;
  fewer.count = 2;
  EXPECT_FALSE(cache.Find(fewer, found));

  cache.Follow(route(RMRole::kBlend));
  EXPECT_FALSE(cache.Find(color, found));
  cache.Keep(pool, color, {1, 2, 3});
  cache.Follow(route(RMRole::kSource));
  // Following the blend route dropped the first value for good, and the one kept meanwhile, {1, 2,
  // 3}, must not answer for the source route either.
  EXPECT_FALSE(cache.Find(color, found));
  cache.Keep(pool, color, kept);
  cache.Forget();
  EXPECT_FALSE(cache.Find(color, found));
  // Forget emptied the answers but still left something to release, so the first call returns true
  // and the second, with nothing left, false.
  EXPECT_TRUE(cache.Release());
  EXPECT_FALSE(cache.Release());
}

}  // namespace
}  // namespace inkcount
