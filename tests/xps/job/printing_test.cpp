// The printing flow, which the counting host never selects: copies, duplex and pages per sheet.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/xps_settings.h"
#include "tests/support/test_job.h"
#include "tests/support/xps_builder.h"
#include "xpsrip/xps/job/job_control.h"

namespace inkcount {
namespace {

using enum XPSTicketOption;
using Preferences = std::function<void(XPSTicketSettings&)>;

// Describes each side by the pages that it shows at a grid of probes: "1" is page 1, "-" blank, and "'" marks a back.
class Printer final : public XPSHost {
 public:
  Printer(Preferences preferences, int columns, int rows) : preferences_(preferences), columns_(columns), rows_(rows) {}

  std::string sides;

 private:
  XPSErrorCode OnQueryPixelFormat(ColorFormat& format) override {
    // HostBandOutput counts on four bytes per pixel with blue first, so the format and the probing
    // have to change together.
    format = ColorFormat::kRGB8i32;
    return XPSErrorCode::kOk;
  }
  XPSErrorCode OnQueryJobSettings(XPSTicketSettings& settings) override {
    // The preferences are laid over complete defaults, so a test states only what differs.
    settings = DefaultJobSettings();
    preferences_(settings);
    return XPSErrorCode::kOk;
  }
  XPSErrorCode OnQueryAdjustPrintTicket(XPSTicketSettings& settings) override {
    AdjustPrintTicket(settings);
    return XPSErrorCode::kOk;
  }
  XPSErrorCode OnQueryAdjustPrintTicketForFixedPage(XPSTicketSettings& settings) override {
    AdjustPrintTicketForFixedPage(settings, {});
    return XPSErrorCode::kOk;
  }

  XPSErrorCode HostBandOutput(const XPSPageHandle& page) override {
    // The whole side is rendered as one band. Rows are padded to a multiple of 32 pixels, and the
    // probe has to step by this width, not by that of the page.
    const int width = AlignUp(page.width, 32);
    std::vector<uint8_t> pixels(4 * width * page.height);
    RETURN_IF_FAILED(XPSRenderBandPlane(page, PixelBox::FromSize(0, 0, width, page.height), page.colorFormat,
                                        DLPlaneId::kRgb, pixels));
    if (!sides.empty()) sides += ' ';
    for (int row = 0; row < rows_; ++row) {
      for (int column = 0; column < columns_; ++column) {
        // Probes sit in the middle of the grid cells: two columns on a width of 20 are read at 5
        // and 15.
        const int x = (2 * column + 1) * page.width / (2 * columns_), y = (2 * row + 1) * page.height / (2 * rows_);
        const uint8_t blue = pixels[4 * (y * width + x)];
        // Level n of blue is page n and white is blank. One digit stands for a page, so the
        // numbers must stay below ten.
        sides += blue == 0xFF ? '-' : static_cast<char>('0' + blue);
      }
    }
    // A side must be marked as padding exactly when all its probes are blank. The check has to
    // come before the back mark is added, which would change the end of the text.
    EXPECT_EQ(page.padPage, sides.ends_with(std::string(rows_ * columns_, '-')));
    if (page.backSide) sides += '\'';
    return XPSErrorCode::kOk;
  }

  Preferences preferences_;
  int columns_;
  int rows_;
};

// Documents with so many pages each; page n is filled with the blue level n.
XpsBuilder Documents(std::initializer_list<int> lengths) {
  XpsBuilder xps;
  // The number runs on through all documents, so every page of the job has a colour of its own. It
  // fills the last digit of the colour, which is another reason to stay below ten pages.
  int number = 0;
  for (const int length : lengths) {
    // The builder starts with a document open, so only later ones are added.
    if (number > 0) xps.AddDocument();
    for (int i = 0; i < length; ++i) {
      xps.AddPage(R"(<Path Data="M 0,0 H 20 V 30 H 0 Z" Fill="#00000)" + std::to_string(++number) + R"("/>)", 20, 30);
    }
  }
  return xps;
}

std::string Print(const XpsBuilder& xps, const Preferences& preferences, int columns = 1, int rows = 1) {
  TestJob test;
  Printer printer(preferences, columns, rows);
  MemoryHostStream stream(xps.Build());
  XPSJobControl job(test.pool, printer, test.log, test.severityTable);
  EXPECT_EQ(job.XPSJobStart(Ref<XPSHostStream>(&stream), XPSJobFlow::kPrinting), XPSErrorCode::kOk) << test.log.text();
  EXPECT_EQ(job.XPSJobEnd(), XPSErrorCode::kOk);
  // The job object still exists here; ending the job must already have given all memory back.
  EXPECT_EQ(test.pool.inUse(), 0u);
  return printer.sides;
}

TEST(Printing, MakesCopiesAndPadsDuplexSheets) {
  // The documents hold pages 1 to 3 and page 4. Uncollated job copies repeat each document before
  // the next one, and a document copy count of 0 prints nothing. In duplex, page 3 gets a blank
  // back so that page 4 starts a new sheet. Uncollated duplex copies repeat the sheet, not the
  // page: 1 2' 1 2'. Duplex set for the job serves where the document leaves it unset.
  const struct {
    uint32_t jobCopies, documentCopies;
    XPSTicketOption jobCollate, collate, jobDuplex, duplex;
    const char* sides;
  } kCases[] = {
      {1, 1, kUnset, kUnset, kUnset, kOneSided, "1 2 3 4"},
      {2, 1, kCollated, kUnset, kUnset, kOneSided, "1 2 3 4 1 2 3 4"},
      {2, 1, kUncollated, kCollated, kUnset, kOneSided, "1 2 3 1 2 3 4 4"},
      {1, 0, kCollated, kCollated, kUnset, kOneSided, ""},
      {1, 1, kUnset, kUnset, kUnset, kTwoSidedLongEdge, "1 2' 3 -' 4 -'"},
      {1, 2, kCollated, kUncollated, kUnset, kTwoSidedShortEdge, "1 2' 1 2' 3 -' 3 -' 4 -' 4 -'"},
      {1, 1, kUnset, kUnset, kTwoSidedLongEdge, kUnset, "1 2' 3 -' 4 -'"},
  };
  for (const auto& c : kCases) {
    const auto preferences = [&](XPSTicketSettings& settings) {
      settings.job.copiesAllDocuments = c.jobCopies;
      settings.job.collateAllDocuments = c.jobCollate;
      settings.job.duplexAllDocuments = c.jobDuplex;
      settings.job.document.copiesAllPages = c.documentCopies;
      settings.job.document.collate = c.collate;
      settings.job.document.duplex = c.duplex;
    };
    EXPECT_EQ(Print(Documents({3, 1}), preferences), c.sides);
  }
}

TEST(Printing, OtherMediaStartsANewSheet) {
  XpsBuilder xps = Documents({2});
  xps.SetPageTicket(TicketMediaSize("CustomMediaSize", 20000, 30000));
  const auto duplex = [](XPSTicketSettings& settings) { settings.job.document.duplex = kTwoSidedLongEdge; };
  // The same two pages would share a sheet if their media agreed. Each now has a sheet of its own
  // with a blank back.
  EXPECT_EQ(Print(xps, duplex), "1 -' 2 -'");
}

TEST(Printing, LaysSeveralPagesOnASide) {
  using enum XPSPresentationDirection;
  // Each group lists the cells of one side row by row. kBottomRight fills columns first, so 1 3
  // stand above 2 4, and kLeftTop starts at the bottom right. With 2 or 6 pages the layout lies
  // sideways: read upwards, the left column of "3-2514" is 1 2 3. Three pages to a side is not
  // taken up, and each page gets its own side.
  const struct {
    uint32_t pages;
    XPSPresentationDirection direction;
    int columns, rows;  // As the side is seen upright.
    const char* sides;
  } kCases[] = {
      {4, kRightBottom, 2, 2, "1234 5---"}, {4, kLeftTop, 2, 2, "4321 ---5"},    {4, kBottomRight, 2, 2, "1324 5---"},
      {4, kTopLeft, 2, 2, "4231 ---5"},     {2, kRightBottom, 1, 2, "21 43 -5"}, {6, kRightBottom, 2, 3, "3-2514"},
      {3, kRightBottom, 1, 1, "1 2 3 4 5"},
  };
  for (const auto& c : kCases) {
    const auto preferences = [&](XPSTicketSettings& settings) {
      settings.nUpActive = true;
      settings.job.nUp = {true, c.direction, c.pages};
    };
    EXPECT_EQ(Print(Documents({5}), preferences, c.columns, c.rows), c.sides);
  }
}

}  // namespace
}  // namespace inkcount
