/*
 * Drives the counting calls in the order a host needs them: create a handle with source options,
 * initialise it with job options, process pages, release it. The source options say what kind of
 * page the pointer given to VNT_Process leads to, the job options select the count mode, and the
 * handle carries totals and page numbers from one job to the next. The bitmap tests share four
 * stripes of pixels whose dots a plain count can confirm. Results are told apart by their sign:
 * positive for an inked page, 0 where no page is named, -1 where no count mode is set.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/options.h"
#include "inkcount/inkcount.h"
#include "tests/support/emf_builder.h"
#include "tests/support/emf_page.h"
#include "tests/support/plain_count.h"
#include "tests/support/xps_builder.h"

namespace inkcount {
namespace {

TEST(Options, FindsValuesByNameNumberAndTwin) {
  // Starting from -99 separates a miss that still writes a value from one that writes none: blank
  // text misses yet gives 2, while null text and the key N_WIDTH leave -99. Unquoted, "x ps"
  // matches despite its space and case; quoted, "xps" does not match XPS. A number below the
  // 32-bit range is clamped to INT32_MIN.
  constexpr int32_t kUntouched = -99;
  const struct {
    const char* text;
    const char* key;
    bool found;
    int32_t value;
  } kCases[] = {
      {nullptr, "ID_COLORMODE", false, kUntouched},
      {" ", "ID_COLORMODE", false, 2},
      {"x,\tid_srctype = x ps\r\n", "ID_SRCTYPE", true, 1},
      {"ID_SRCTYPE=\"xps\"", "ID_SRCTYPE", false, 0},
      {"ID_SRCTYPE=\"XPS\"", "ID_SRCTYPE", true, 1},
      {"ID_REDUCELEVEL=7abc", "ID_REDUCELEVEL", true, 7},
      {"ID_REDUCELEVEL=-99999999999999999999999", "ID_REDUCELEVEL", true, INT32_MIN},
      {"ID_COLORMODE=GRAY,N_COLORMODE=1", "ID_COLORMODE", true, 1},
      {"N_COLORMODE=1,ID_COLORMODE=COLOR", "ID_COLORMODE", true, 2},
      {"ID_SAVEMODEX=ON,ID_SAVEMODE=MAX,ID_SAVEMODE=OFF", "ID_SAVEMODE", true, 2},
      {"N_WIDTH=5", "N_WIDTH", false, kUntouched},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text ? c.text : "null");
    int32_t value = kUntouched;
    EXPECT_EQ(CStringDecoder(c.text).GetEnum(c.key, value), c.found);
    EXPECT_EQ(value, c.value);
  }
}

class BitmapHandle : public testing::Test {
 protected:
  ~BitmapHandle() override { VNT_ReleaseHandle(handle_); }

  int32_t Process() { return VNT_Process(handle_, pixels_.data(), &result_); }

  // At the fixture's width of 100, each pixel value fills ten rows. Only the last, white, takes no
  // ink.
  static std::vector<uint32_t> Stripes() {
    std::vector<uint32_t> pixels;
    for (uint32_t pixel : {0x00505050u, 0x01202020u, 0x02C08040u, 0x00FFFFFFu})
      pixels.insert(pixels.end(), 1000, pixel);
    return pixels;
  }

  // VNT_Process gets a bare pointer, so the size given here must describe pixels_: 100 by 40 is
  // the 4000 pixels of Stripes.
  InkCountHandle* handle_ = VNT_CreateHandle("ID_REDUCELEVEL=BGRO,N_WIDTH=100,N_HEIGHT=40", nullptr);
  const std::vector<uint32_t> pixels_ = Stripes();
  InkCountResult result_ = {};
};

TEST_F(BitmapHandle, OptionsSelectTheCountMode) {
  // Each number is the first of three consecutive modes, from which the save level picks: 13 with
  // level 2 is mode 15, and level 3 gives mode 13 again, like level 0.
  const std::pair<std::string, int> kFamilies[] = {{"ID_COLORMODE=MONO,ID_OBJECTMODE=NONE", 1},
                                                   {"ID_COLORMODE=MONO,ID_BLACKOPT=ON", 4},
                                                   {"ID_OBJECTMODE=NONE", 13},
                                                   {"ID_OBJECTMODE=0,ID_BLACKOPT=ON", 16},
                                                   {"", 19}};
  for (const auto& [options, family] : kFamilies) {
    for (int save = 0; save < 4; ++save) {
      const std::string text = options + ",N_SAVEMODE=" + std::to_string(save);
      SCOPED_TRACE(text);
      ASSERT_EQ(VNT_Initialize(handle_, text.c_str(), nullptr), 1);
      // A null string must succeed and keep the mode just chosen; the comparison below would show
      // a change to another one.
      ASSERT_EQ(VNT_Initialize(handle_, nullptr, nullptr), 1);
      // Three stripes of four take ink: 3000 / 4000 * 65536 = 49152.
      EXPECT_EQ(Process(), 49152);
      InkCounters plain;
      PlainCount(CountMode{family + save % 3}, plain, {100, 40, 400, reinterpret_cast<const uint8_t*>(pixels_.data())});
      const InkCountDots& page = result_.page;
      EXPECT_EQ(std::tie(page.cyan, page.magenta, page.yellow, page.black),
                std::tie(plain.cyan, plain.magenta, plain.yellow, plain.black));
      EXPECT_EQ(page.total, plain.cyan + plain.magenta + plain.yellow + plain.black);
    }
  }
}

TEST_F(BitmapHandle, TotalsAndPageNumbersOutliveJobs) {
  VNT_Initialize(handle_, "", nullptr);
  Process();
  // A copy, because the next Process overwrites result_.
  const InkCountDots page = result_.page;
  Process();
  VNT_Initialize(handle_, "ID_COLORMODE=MONO", nullptr);
  EXPECT_GT(Process(), 0);
  EXPECT_EQ(result_.pagesBefore, 2u);
  EXPECT_EQ(result_.pagesAfter, 3u);
  EXPECT_EQ(result_.page.yellow, 0u);
  // The third page is mono and adds no yellow, so only the two colour pages show here, while the
  // total includes all three.
  EXPECT_EQ(result_.accumulated.yellow, 2 * page.yellow);
  EXPECT_EQ(result_.accumulated.total, 2 * page.total + result_.page.total);
}

// A page counted without a count mode would look blank, and be billed as blank.
TEST(CountMode, WithoutOneEveryRouteRefusesThePageAndRecordsNothing) {
  // The process id keeps test processes that run side by side from sharing the file.
  const std::string path = testing::TempDir() + "inkcount-count-mode-" + std::to_string(getpid()) + ".xps";
  XpsBuilder().AddPage(R"(<Path Data="M 96,96 h 96 v 96 h -96 Z" Fill="#000000"/>)").WriteTo(path);
  const std::wstring widePath(path.begin(), path.end());
  // Holds a pointer into widePath, which must therefore outlive every use of the page.
  const InkCountXpsPage xpsPage{0, widePath.c_str()};
  const Metafile metafile = OpenMetafile(EmfBuilder(64, 64).Brush(0).Fill(0, 0, 32, 64).Build());
  const std::vector<uint32_t> bitmap(100, 0x02000000);
  const std::pair<const char*, const void*> kRoutes[] = {{"ID_SRCTYPE=XPS", &xpsPage},
                                                         {"ID_SRCTYPE=EMF", metafile.get()},
                                                         {"ID_REDUCELEVEL=BGRO,N_WIDTH=10,N_HEIGHT=10", bitmap.data()}};
  const struct {
    std::optional<const char*> job;  // Without one, VNT_Initialize is not called.
    bool counts;
  } kJobs[] = {
      {std::nullopt, false},
      {"ID_COLORMODE=3", false},
      {"ID_COLORMODE=0", false},
      {"N_COLORMODE=3", false},
      {"ID_OBJECTMODE=7", false},
      {"ID_OBJECTMODE=0,ID_COLORMODE=MONO", false},
      {"ID_OBJECTMODE=7,ID_BLACKOPT=ON", true},  // COLOR with the black option has no object mode.
      {"ID_COLORMODE=GRAY,ID_OBJECTMODE=ALL", true},
      {nullptr, true},
  };
  for (const auto& [routeOptions, source] : kRoutes) {
    for (const auto& [job, counts] : kJobs) {
      SCOPED_TRACE(std::string(routeOptions) + " " + (!job ? "not initialised" : *job ? *job : "null"));
      // A new handle for each pairing, so that page numbers start from 0 and no earlier job's mode
      // lingers.
      InkCountHandle* handle = VNT_CreateHandle(routeOptions, nullptr);
      if (job) VNT_Initialize(handle, *job, nullptr);
      InkCountResult result;
      // Filled with a pattern rather than zeros, so that even a zero written by a refused call is
      // noticed.
      std::memset(&result, 0xA5, sizeof result);
      const InkCountResult untouched = result;
      if (counts) {
        EXPECT_GT(VNT_Process(handle, source, &result), 0);
        EXPECT_EQ(result.pagesAfter, 1u);
      } else {
        EXPECT_EQ(VNT_Process(handle, source, &result), -1);
        EXPECT_EQ(std::memcmp(&result, &untouched, sizeof result), 0);
        // The refused handle must still be usable: given a mode, it counts the same source, and
        // pagesBefore of 0 shows that the refused page took no number.
        VNT_Initialize(handle, "", nullptr);
        EXPECT_GT(VNT_Process(handle, source, &result), 0);
        EXPECT_EQ(result.pagesBefore, 0u);
        EXPECT_GT(result.page.black, 0u);
      }
      VNT_ReleaseHandle(handle);
    }
  }
  std::filesystem::remove(path);
}

TEST_F(BitmapHandle, WhatNamesNoPageGivesZeroAndWritesNothing) {
  EXPECT_EQ(VNT_Initialize(nullptr, "", nullptr), 0);
  EXPECT_EQ(VNT_ReleaseHandle(nullptr), 0);
  EXPECT_EQ(VNT_Process(nullptr, pixels_.data(), &result_), 0);
  EXPECT_EQ(VNT_Process(handle_, nullptr, &result_), 0);
  EXPECT_EQ(VNT_Process(handle_, pixels_.data(), nullptr), 0);
  for (const char* options : {"ID_SRCTYPE=2", "ID_REDUCELEVEL=BGRO,N_HEIGHT=4"}) {
    // The new handle is created and stored before the old one is released, so handle_ stays valid
    // for the destructor, which releases the last one.
    VNT_ReleaseHandle(std::exchange(handle_, VNT_CreateHandle(options, nullptr)));
    VNT_Initialize(handle_, "", nullptr);
    EXPECT_EQ(Process(), 0);
  }
  EXPECT_EQ(result_.pagesAfter, 0u);
}

}  // namespace
}  // namespace inkcount
