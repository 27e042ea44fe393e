// XPS files through the four calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "inkcount/inkcount.h"
#include "tests/support/xps_builder.h"

namespace inkcount {
namespace {

// So many square inches.
std::string Patch(int inches, std::string_view fill = "#000000") {
  // 96 units make an inch. The patch is one inch wide, so its height in inches is its area:
  // Patch(4) runs from 1 to 5 inches down the page.
  return R"(<Path Data="M 96,96 h 96 v )" + std::to_string(96 * inches) + R"( h -96 Z" Fill=")" + std::string(fill) +
         R"("/>)";
}

// An inch high and so many wide, from an inch from the left, `top` inches down.
std::string Bar(int top, int inches) {
  return R"(<Path Data="M 96,)" + std::to_string(96 * top) + " h " + std::to_string(96 * inches) + R"( v 96 h -)" +
         std::to_string(96 * inches) + R"( Z" Fill="#000000"/>)";
}

constexpr double kDotsPerSquareInch = 600 * 600;

class XpsRoute : public testing::Test {
 protected:
  ~XpsRoute() override {
    VNT_ReleaseHandle(handle_);
    std::filesystem::remove(path_);
  }

  // Replaces the file and begins a new job on the same handle, so a test may call this repeatedly.
  // The stream is a temporary that closes at the end of its statement, before the library can read
  // the file.
  void Start(const std::string& package, const std::string& options = "") {
    std::ofstream(path_, std::ios::binary) << package;
    VNT_Initialize(handle_, options.c_str(), nullptr);
  }

  int32_t Process(int32_t index, const wchar_t* path) {
    const InkCountXpsPage page{index, path};
    return VNT_Process(handle_, &page, &result_);
  }
  int32_t Process(int32_t index) { return Process(index, widePath_.c_str()); }

  // Square inches of black, to the nearest; -1 for a page that is refused.
  std::vector<int> BlackOf(std::initializer_list<int32_t> indices) {
    std::vector<int> inches;
    // Process runs before result_ is read, so the area belongs to the page just counted; 0 means a
    // page without black.
    for (int32_t index : indices)
      inches.push_back(Process(index) < 0 ? -1 : std::lround(result_.page.black / kDotsPerSquareInch));
    return inches;
  }

  const std::string stem_ = testing::TempDir() + "inkcount-" + std::to_string(getpid());
  // The three characters after the dash take two, three and four bytes in UTF-8, which exercises
  // the conversion of the wide path.
  const std::string path_ = stem_ + "-\u00e9\u20ac\U0001F5A8.xps";
  // Widening the stem one char at a time is right only while the temporary folder's path is plain
  // ASCII.
  const std::wstring widePath_ = std::wstring(stem_.begin(), stem_.end()) + L"-\u00e9\u20ac\U0001F5A8.xps";
  InkCountHandle* handle_ = VNT_CreateHandle("ID_SRCTYPE=XPS", nullptr);
  InkCountResult result_ = {};
};

TEST_F(XpsRoute, CountsKnownAreasAtEveryLevelInColorGrayAndOneBit) {
  for (const char* output : {"", "Color", "Grayscale", "Monochrome"}) {
    for (const char* opaque : {"", R"(xmlns:k="http://example.com/imaging/RVX/8.0ignorable" k:Opaque="True")"}) {
      XpsBuilder xps;
      xps.AddPage(Patch(4), 816, 1056, opaque);
      if (*output)
        xps.SetJobTicket(TicketFeature("PageOutputColor", output) +
                         TicketMediaSize("NorthAmericaLetter", 215900, 279400));
      for (const std::string level : {"OCTA", "TETRA", "HALF", "FULL"}) {
        SCOPED_TRACE(level + " " + output + " " + opaque);
        Start(xps.Build(), "ID_COLORMODE=MONO,ID_REDUCELEVEL=" + level);
        // Coverage is the inked share of the page in parts of 65536. Without a ticket the page has
        // 5100 by 6600 dots, 8.5 by 11 inches at 600 to the inch, and four square inches give
        // about 2804; with a ticket it has 200 dots less each way, and the same ink gives about
        // 3009.
        const double coverage = 65536 * 4 * kDotsPerSquareInch / (*output ? 4900 * 6400 : 5100 * 6600);
        EXPECT_NEAR(Process(0), coverage, 0.02 * coverage);
        EXPECT_NEAR(result_.page.black / kDotsPerSquareInch, 4, 0.07);
        EXPECT_EQ(result_.page.total, result_.page.black);
      }
    }
  }
}

TEST_F(XpsRoute, SeparatesColors) {
  Start(XpsBuilder().AddPage(Patch(2, "#FF0000")).Build(), "ID_REDUCELEVEL=FULL");
  ASSERT_GT(Process(0), 0);
  EXPECT_NEAR(result_.page.magenta, 2 * kDotsPerSquareInch, 0.02 * kDotsPerSquareInch);
  EXPECT_NEAR(result_.page.yellow, 2 * kDotsPerSquareInch, 0.02 * kDotsPerSquareInch);
  EXPECT_EQ(result_.page.cyan + result_.page.black, 0u);
}

// The band buffers are as large as the largest marked part of a page: a page with a wider part must get more, one with
// a narrower part makes do with what is there.
TEST_F(XpsRoute, CountsPagesWhoseMarksNarrowAndWiden) {
  for (const char* output : {"", "Grayscale"}) {
    XpsBuilder xps;
    xps.AddPage(Bar(1, 1) + Bar(3, 3) + Bar(5, 2)).AddPage(Bar(2, 6)).AddPage(Bar(7, 1));
    if (*output) xps.SetJobTicket(TicketFeature("PageOutputColor", output));
    for (const std::string level : {"OCTA", "FULL"}) {
      SCOPED_TRACE(level + " " + output);
      Start(xps.Build(), "ID_REDUCELEVEL=" + level);
      // The bars of 1, 3 and 2 inches make 6. Page 0 comes again after the narrow page 2, so that
      // the wider marks must still fit.
      EXPECT_EQ(BlackOf({0, 1, 2, 0}), std::vector({6, 6, 1, 6}));
    }
  }
}

TEST_F(XpsRoute, EachPageHasItsOwnTicketsInAnyOrder) {
  const std::string half =
      TicketFeature("PageScaling", "Custom", TicketProperty("ScaleWidth", 100) + TicketProperty("ScaleHeight", 50));
  XpsBuilder xps;
  xps.AddPage(Patch(2)).AddPage(Patch(4)).AddPage(Patch(6));
  // The range counts from 1, so the page with index 1 is left out and gives 0, not -1, while pages
  // 0 and 2 shrink from 2 and 6 square inches to 1 and 3.
  xps.SetDocumentTicket(half + TicketParameter("DocumentPageRanges", "1,3"));
  // The first document's ticket does not carry over: page 3 is halved from 8 to 4 by its own
  // ticket, and page 4 keeps its 8.
  xps.AddDocument().AddPage(Patch(8)).SetPageTicket(half).AddPage(Patch(8));
  std::vector<ZipEntry> entries = xps.Entries();
  // The second pass reverses the order of the parts in the package, which must not change the
  // result.
  for (int pass = 0; pass < 2; ++pass, std::reverse(entries.begin(), entries.end())) {
    Start(MakeZip(entries));
    EXPECT_EQ(BlackOf({4, 0, 3, 1, 2, 2, 0, 5, -1, 4}), std::vector({8, 1, 4, 0, 3, 3, 1, -1, -1, 8}));
  }
}

// Counting asks for each page of the file once; what a printer would make of it changes nothing.
TEST_F(XpsRoute, CopiesDuplexAndPagesPerSheetLeaveTheCountsAlone) {
  XpsBuilder xps;
  xps.AddPage(Patch(1)).AddPage(Patch(2)).AddPage(Patch(3));
  xps.SetJobTicket(TicketParameter("JobCopiesAllDocuments", "3") +
                   TicketFeature("JobDuplexAllDocumentsContiguously", "TwoSidedLongEdge"));
  xps.SetDocumentTicket(TicketParameter("DocumentCopiesAllPages", "2") +
                        TicketFeature("DocumentCollate", "Uncollated") +
                        TicketFeature("DocumentNUp", "Two", TicketProperty("PagesPerSheet", 2)));
  xps.SetPageTicket(TicketParameter("PageCopies", "4"));
  Start(xps.Build());
  EXPECT_EQ(BlackOf({0, 1, 2, 3, 2}), std::vector({1, 2, 3, -1, 3}));
  // Page 2 was counted twice and page 3 refused, so four pages are recorded, with 1 + 2 + 3 + 3 =
  // 9 square inches.
  EXPECT_EQ(result_.pagesAfter, 4u);
  EXPECT_NEAR(result_.accumulated.black / kDotsPerSquareInch, 9, 0.1);
}

TEST_F(XpsRoute, ARefusedPageRecordsNothingAndSparesTheOthers) {
  XpsBuilder xps;
  // The unknown element follows a patch, so ink that the page asks for ahead of the error must not
  // reach the totals either.
  xps.AddPage(Patch(1)).AddPage(R"(<Canvas Clip="M 0,0 H 9 V 9 Z" Opacity="0.5">)" + Patch(1) + "<Oops/></Canvas>");
  xps.AddPage(Patch(3)).SetPageTicket(TicketFeature("PageDeviceColorSpaceUsage", "OverrideDeviceDefault"));
  xps.AddPage(Patch(4)).AddPage(Patch(5));
  std::vector<ZipEntry> entries = xps.Entries();
  // The parts are numbered from 1, so this loses the page with index 3.
  std::erase_if(entries, [](const ZipEntry& entry) { return entry.name.ends_with("/4.fpage"); });
  Start(MakeZip(entries));
  EXPECT_EQ(BlackOf({1, 0, 2, 3, 4, 1}), std::vector({-1, 1, -1, -1, 5, -1}));
  EXPECT_EQ(result_.pagesAfter, 2u);
  EXPECT_NEAR(result_.accumulated.black / kDotsPerSquareInch, 6, 0.1);

  // With the result filled with a pattern, any write by the refused call shows up, even one of
  // zeros.
  std::memset(&result_, 0xA5, sizeof result_);
  const InkCountResult untouched = result_;
  EXPECT_EQ(Process(1), -1);
  EXPECT_EQ(std::memcmp(&result_, &untouched, sizeof result_), 0);
}

TEST_F(XpsRoute, PagesAheadOfACutStayCountable) {
  // Stored uncompressed, the unusual fill colour can be found in the package's bytes, so that the
  // cut falls inside the second page. The ZIP directory, which stands at the end, is lost with it.
  const std::string package = XpsBuilder().AddPage(Patch(1)).AddPage(Patch(2, "#010101")).Build({.deflate = false});
  Start(package.substr(0, package.find("#010101")));
  EXPECT_EQ(BlackOf({1, 0}), std::vector({-1, 1}));
}

// A job keeps the pages that it has listed before the damage: none if its first document cannot be read.
TEST_F(XpsRoute, ALostDocumentCostsOnlyThePagesThatCannotBeReached) {
  for (const std::string lost : {"Documents/1/", "Documents/2/"}) {
    std::vector<ZipEntry> entries = XpsBuilder().AddPage(Patch(1)).AddDocument().AddPage(Patch(2)).Entries();
    std::erase_if(entries, [&](const ZipEntry& entry) { return entry.name.starts_with(lost); });
    Start(MakeZip(entries));
    EXPECT_EQ(BlackOf({0, 1}), lost == "Documents/1/" ? std::vector({-1, -1}) : std::vector({1, -1})) << lost;
  }
}

TEST_F(XpsRoute, TheFirstUsablePathOfAJobHolds) {
  Start(XpsBuilder().AddPage(Patch(1)).Build());
  EXPECT_EQ(Process(0, nullptr), -1);
  // The slashes bring the path to 1024 characters, which is refused, and on the next line to 1023,
  // which passes; repeated leading slashes still name the same file.
  EXPECT_EQ(Process(0, (std::wstring(1024 - widePath_.size(), L'/') + widePath_).c_str()), -1);
  EXPECT_GT(Process(0, (std::wstring(1023 - widePath_.size(), L'/') + widePath_).c_str()), 0);
  EXPECT_GT(Process(0, L"/absent"), 0);

  // A new job takes the first path that is neither null nor too long, even if no file is there, so
  // the right path then comes too late.
  VNT_Initialize(handle_, nullptr, nullptr);
  EXPECT_EQ(Process(0, L"/absent"), -1);
  EXPECT_EQ(Process(0), -1);
}

}  // namespace
}  // namespace inkcount
