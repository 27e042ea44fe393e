// What PrintTickets of the three levels do to the settings.
#include "xpsrip/xps/ticket/ticket.h"

#include <gmock/gmock.h>

#include <functional>

#include "tests/support/test_job.h"
#include "tests/support/xps_builder.h"
#include "xpsrip/xps/core/host.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using enum XPSTicketOption;
using Level = XPSTicketLevel;
using testing::HasSubstr;

// Runs tickets against a bare job, without a package. The job points to the settings and to this
// object as its host, so the effect of a ticket can be read from settings and its complaints from
// log.
struct Tickets : XPSHost {
  explicit Tickets(PMPool& pool) : job(pool, log, severityTable) {
    job.host = this;
    job.ticket = &settings;
  }
  virtual ~Tickets() = default;

  // The two resolutions differ so that the tests can tell their sources apart: 600 means that no
  // ticket has set one, and 720 is the device's own, which the quality psk:Other selects.
  XPSErrorCode OnQueryJobSettings(XPSTicketSettings& defaults) override {
    defaults = {};
    defaults.deviceResolutionX = defaults.deviceResolutionY = 720;
    defaults.job.document.page.resolutionX = defaults.job.document.page.resolutionY = 600;
    return kOk;
  }

  // Starts the level and applies a ticket with this content.
  XPSErrorCode Apply(Level level, std::string_view body = "") {
    // Starting a level takes its settings afresh from the level above, so a second Apply at the
    // same level shows the effect of its own ticket and not of the one before.
    RETURN_IF_FAILED(XPSPrintTicketSetLevel(job, level));
    return XPSParsePrintTicketBuffer(job, PrintTicketXml(body));
  }

  // The job and document tickets are empty but still applied, since the page inherits from the
  // levels started before it. They must log nothing, or the rows that expect an empty log would
  // fail.
  XPSErrorCode ApplyToPage(std::string_view body) {
    RETURN_IF_FAILED(Apply(Level::kJob));
    RETURN_IF_FAILED(Apply(Level::kDocument));
    return Apply(Level::kPage, body);
  }

  TestLog log;
  XPSSeverityTable severityTable;
  XPSTicketSettings settings;
  XPSJob job;
};

// A property that leaves its value to a parameter. In the rows that resolve one, the parameter
// comes after the feature, so the value can be filled in only once more of the ticket has been
// read.
std::string Reference(const std::string& name, const std::string& parameter) {
  return "<psf:ScoredProperty name='psk:" + name + "'><psf:ParameterRef name='psk:" + parameter +
         "'/></psf:ScoredProperty>";
}

std::string Quality(const std::string& name) { return TicketProperty("QualitativeResolution", "QName", name); }

// Puts the alignment feature inside the scaling feature. The last '<' begins the closing tag of
// the outer element, so what is inserted there becomes its last child, beside the Option.
std::string Scaling(const std::string& option, const std::string& content, const std::string& alignment) {
  std::string feature = TicketFeature("PageScaling", option, content);
  return feature.insert(feature.rfind('<'), TicketFeature("ScaleOffsetAlignment", alignment));
}

// Turns the chosen fields into text, so that rows which look at different fields and types can
// share one table. It is variadic because the field list holds commas.
#define SEEN(...) [](const XPSTicketPage& page) { return testing::PrintToString(std::tuple(__VA_ARGS__)); }

// A setting that cannot be used is reported, and never fails the ticket.
TEST(Ticket, PageFeaturesAndParameters) {
  const std::string width = "PageMediaSizeMediaSizeWidth";
  // The target is 100000 wide and the sheet 210000, so the width becomes 100000 and the sheet's
  // own is kept in savedWidth. The target height of 150000 equals that of the sheet and marginY is
  // 0, while the offset of 3000 turns up as imageableOriginX.
  const std::string target = TicketProperty("vendor:TargetMediaSizeWidth", 100000) +
                             TicketProperty("vendor:TargetMediaSizeHeight", 150000) +
                             TicketProperty("vendor:TargetMediaSizeXOffset", 3000);
  // 4294967295, the largest uint32_t, marks a side that nothing has set. A side refused within a
  // media size option reads 0 instead: 9999 microns is less than a centimetre, so the width is 0
  // while the height of 50000 stands. A refused parameter, such as -1, leaves the mark in place.
  const auto size = SEEN(ToNumber(page.media.id), page.media.width, page.media.height);
  // 65535 is accepted, but 65536 is refused and both directions keep the host's 600. A quality
  // turns into a number, Draft into 300 for example, yet explicit numbers in the same option win
  // over it.
  const auto resolution = SEEN(page.resolutionX, page.resolutionY);
  // The one Scale of CustomSquare fills both directions, 50 and 50, and its offset may be
  // negative. A Custom scaling that has only ScaleWidth keeps the 80, leaves the height at 0 and
  // reports the gap.
  const auto scale = SEEN(ToNumber(page.scaling), page.scaleWidth, page.scaleHeight, page.scaleOffsetWidth);
  // The offset is taken off both sides: 50000 - 2 x 1000 = 48000. A height offset of 70000 exceeds
  // the height of 60000, so the imageable height becomes 0 and does not wrap below zero.
  const auto area = SEEN(page.media.imageableWidth, page.media.imageableHeight, page.media.psOrientation);
  const struct {
    std::string body;
    std::function<std::string(const XPSTicketPage&)> seen;
    const char* expected;
    const char* message;  // Null: nothing is reported.
  } cases[] = {
      {"", size, "(0, 4294967295, 4294967295)", nullptr},
      {TicketMediaSize("NorthAmericaTabloid", 279400, 431800), size, "(9, 279400, 431800)", nullptr},
      {TicketMediaSize("vendor:ISOA4", 210000, 297000), size, "(13, 210000, 297000)",
       "Invalid PageMediaSize Option name"},
      {TicketFeature("PageMediaSize", "ISOA4"), size, "(6, 0, 0)", nullptr},
      {TicketMediaSize("CustomMediaSize", 9999, 50000), size, "(0, 0, 50000)",
       "less than one centimeter (9999 microns)"},
      {TicketMediaSize("ISOA4", -5, 50000), size, "(6, 0, 50000)", "Ignoring negative MediaSizeWidth"},
      {TicketFeature("PageMediaSize", "CustomMediaSize", Reference("MediaSizeWidth", width)) +
           TicketParameter(width, " 12345 "),
       size, "(13, 12345, 4294967295)", "Custom MediaSizeHeight is not defined"},
      {TicketParameter(width, "12345") + TicketMediaSize("ISOA4", 20000, 30000), size, "(6, 20000, 30000)", "by both"},
      {TicketFeature("PageMediaSize", "ISOA4", Reference("MediaSizeHeight", width)), size, "(6, 0, 0)",
       "ParameterRef found where PageMediaSizeMediaSizeHeight was expected"},
      {TicketParameter(width, "-1") + TicketParameter("PageMediaSizePSHeight", "10000"), size, "(0, 4294967295, 10000)",
       "Bad \"PageMediaSizeMediaSizeWidth\" Parameter value"},
      {TicketFeature("PageMediaSize", "PSCustomMediaSize",
                     TicketProperty("PSWidth", 50000) + TicketProperty("PSWidthOffset", 1000) +
                         TicketProperty("PSHeight", 60000) + TicketProperty("PSHeightOffset", 70000) +
                         TicketProperty("PSOrientation", 3)),
       area, "(48000, 0, true)", "PSCustom PSHeightOffset 70000 larger than PSHeight"},
      {TicketFeature("PageScaling", "vendor:FitToPage", target) + TicketMediaSize("ISOA4", 210000, 150000),
       SEEN(page.media.width, page.media.savedWidth, page.media.marginX, page.media.marginY,
            page.media.imageableOriginX),
       "(100000, 210000, 4233, 0, 3000)", "Value will be used"},

      {TicketFeature("PageResolution", "vendor:X",
                     TicketProperty("ResolutionX", 300) + TicketProperty("ResolutionY", 65535) + Quality("psk:High")),
       resolution, "(300, 65535)", nullptr},
      {TicketFeature("PageResolution", "X", TicketProperty("ResolutionX", 65536)), resolution, "(600, 600)",
       "Invalid PageResolution value: 65536"},
      {TicketFeature("PageResolution", "X", TicketProperty("ResolutionX", "string", "300")), resolution, "(600, 600)",
       "string Value found where integer was expected below ResolutionX ScoredProperty"},
      {TicketFeature("PageResolution", "X", Quality("\n psk:Dra<![CDATA[ft]]>")), resolution, "(300, 300)", nullptr},
      {TicketFeature("PageResolution", "X", Quality("psk:Other")), resolution, "(720, 720)", nullptr},
      {TicketFeature("PageResolution", "X", Quality("")), resolution, "(600, 600)", "Unknown Value for Qualitative"},
      {TicketFeature("PageResolution", "X"), resolution, "(600, 600)", "No valid PageResolution values found"},

      {TicketFeature("PageScaling", "CustomSquare", TicketProperty("Scale", 50) + TicketProperty("OffsetWidth", -7)),
       scale, "(53, 50, 50, -7)", nullptr},
      {TicketFeature("PageScaling", "Custom", Reference("ScaleWidth", "PageScalingScaleWidth")) +
           TicketParameter("PageScalingScaleWidth", "80"),
       scale, "(52, 80, 0, 0)", "Custom Scale/ScaleWidth/ScaleHeight value(s) missing"},
      {TicketFeature("PageScaling", "Custom", TicketProperty("Scale", 0)), scale, "(52, 0, 0, 0)",
       "value 0 is less than 1.0"},
      {Scaling("FitApplicationMediaSizeToPageMediaSize", "", "TopLeft"),
       SEEN(ToNumber(page.scaling), ToNumber(page.scaleOffsetAlignment)), "(62, 115)", "TargetHeight value(s) missing"},

      {TicketFeature("PageOutputColor", "Monochrome",
                     TicketProperty("DeviceBitsPerPixel", 1) + TicketProperty("DriverBitsPerPixel", 0)),
       SEEN(ToNumber(page.outputColor), page.deviceBitsPerPixel, page.driverBitsPerPixel), "(73, 1, 0)",
       "Invalid PageOutputColor DriverBitsPerPixel value: \"0\""},
      {TicketFeature("PageOrientation", "Landscape") + TicketFeature("PageOrientation", "Color"),
       SEEN(ToNumber(page.orientation)), "(67)", "Invalid PageOrientation Option name"},
      {TicketFeature("PageICMRenderingIntent", "Photographs") + TicketFeature("PagePhotoPrintingIntent", "PhotoBest") +
           TicketFeature("PageBorderless", "Borderless") + TicketFeature("kit:PagePrintAllTextAsBlack", "On") +
           TicketFeature("PageBlendColorSpace", "scRGB") + TicketFeature("PageSourceColorProfile", "CMYK"),
       SEEN(ToNumber(page.renderingIntent), page.borderless, ToNumber(page.printAllTextAsBlack),
            ToNumber(page.blendColorSpace), ToNumber(page.sourceColorProfile)),
       "(81, true, 78, 107, 48)", nullptr},
      {TicketFeature("PageMediaType", "Plain",
                     TicketProperty("FrontCoating", "QName", "psk:Matte") +
                         TicketProperty("Recycled", "QName", "psk:Matte") + TicketProperty("Weight", 80)),
       SEEN(ToNumber(page.mediaType.id), ToNumber(page.mediaType.coating), page.mediaType.weight), "(92, 10, 80)",
       "Unknown Value for Recycled: \"psk:Matte\""},
      {TicketFeature("PageMediaType", "Bond", TicketProperty("Weight", "integer", " 7.5e1")),
       SEEN(ToNumber(page.mediaType.id), page.mediaType.weight), "(40, 75)", nullptr},
      {TicketFeature("PageMediaType", "Bond", TicketProperty("Weight", "integer", "heavy")),
       SEEN(ToNumber(page.mediaType.id), page.mediaType.weight), "(40, 0)",
       "Invalid PageMediaType Weight value: \"heavy\""},
      {TicketFeature("DocumentCollate", "Collated") + TicketParameter("DocumentPageRanges", "1") +
           TicketFeature("vendor:Staple", "On") + TicketParameter("PageCopies", "3"),
       SEEN(page.copies), "(3)", "Ignoring invalid Feature \"DocumentCollate\" in a Page PrintTicket"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.body);
    TestPool pool;
    Tickets tickets(pool);
    EXPECT_EQ(tickets.ApplyToPage(test.body), kOk);
    EXPECT_EQ(test.seen(tickets.settings.page), test.expected);
    // The log must be empty exactly where no message is expected. This check carries the rows with
    // a null message, as the empty substring looked for next is found in any log.
    EXPECT_EQ(tickets.log.text().empty(), !test.message) << tickets.log.text();
    EXPECT_THAT(tickets.log.text(), HasSubstr(test.message ? test.message : ""));
  }
}

TEST(Ticket, LevelsInheritAllButMediaAndOutliveTheirEnd) {
  TestPool pool;
  Tickets tickets(pool);
  const XPSTicketSettings& settings = tickets.settings;
  ASSERT_EQ(
      tickets.Apply(Level::kJob, TicketMediaSize("ISOA4", 210000, 297000) + TicketParameter("DocumentPageRanges", "2") +
                                     TicketParameter("PageSourceColorProfileURI", "/job.icc") +
                                     TicketParameter("PageBlendColorSpaceICCProfileURI", "")),
      kOk);
  EXPECT_EQ(tickets.log.text(), "");
  ASSERT_EQ(tickets.Apply(Level::kDocument, TicketFeature("PageOutputColor", "Grayscale") +
                                                TicketParameter("PageSourceColorProfileURI", "/document.icc")),
            kOk);
  // Both levels are ended before the page starts, the inner one first. The page must still take
  // over their settings, so ending a level may not clear them.
  EXPECT_EQ(XPSPrintTicketFinish(tickets.job, Level::kDocument), kOk);
  EXPECT_EQ(XPSPrintTicketFinish(tickets.job, Level::kJob), kOk);

  ASSERT_EQ(tickets.Apply(Level::kPage), kOk);
  EXPECT_EQ(settings.page.outputColor, kGrayscale);
  EXPECT_EQ(settings.page.media.id, kUnset);
  EXPECT_EQ(settings.page.sourceProfileURI->text, "/document.icc");
  // An empty URI counts as given: the pointer is set and its text is empty.
  EXPECT_EQ(settings.page.blendProfileURI->text, "");
  // The range of 2 comes from the job ticket and reaches the document, which leaves out page 1.
  EXPECT_FALSE(settings.document.PageInRanges(1));
  EXPECT_EQ(settings.job.document.page.sourceProfileURI->text, "/job.icc");
  EXPECT_EQ(settings.job.document.page.media.width, 210000u);
}

TEST(Ticket, PageRanges) {
  // A reversed range is put in order, so ' 5 - 3 ' covers 3, 4 and 5. An end too large for 32 bits
  // still includes the pages up to 9. One flaw, as in '1,,2', makes the whole text void, and then
  // all pages are in range.
  const std::pair<const char*, const char*> cases[] = {
      {"3-5,9", "3459"},   {" 5 - 3 ", "345"}, {"02,8-99999999999", "289"}, {"0", "123456789"},
      {"7-", "123456789"}, {"", "123456789"},  {"1,,2", "123456789"},       {"1-2-3", "123456789"}};
  for (const auto& [text, expected] : cases) {
    TestPool pool;
    Tickets tickets(pool);
    EXPECT_EQ(tickets.Apply(Level::kDocument, TicketParameter("DocumentPageRanges", text)), kOk);
    std::string pages;
    for (uint32_t page = 1; page <= 9; ++page)
      pages += tickets.settings.document.PageInRanges(page) ? std::to_string(page) : "";
    EXPECT_EQ(pages, expected) << text;
    // The well-formed rows all leave out at least one page. Nine pages in range therefore mean
    // that the text was refused, and a refusal has to be logged.
    EXPECT_EQ(tickets.log.text().empty(), pages.size() < 9) << text;
  }
}

TEST(Ticket, JobAndDocumentFeatures) {
  TestPool pool;
  Tickets tickets(pool);
  const XPSTicketSettings& settings = tickets.settings;
  const std::string profile =
      "<psf:Property name='psk:JobOptimalDestinationProfile'><psf:Property name='psk:Path'>"
      "<psf:Value>/a.icc</psf:Value></psf:Property></psf:Property>";
  ASSERT_EQ(tickets.Apply(Level::kJob, TicketFeature("JobNUpAllDocumentsContiguously", "X") + profile +
                                           TicketFeature("JobDuplexAllDocumentsContiguously", "TwoSidedShortEdge") +
                                           TicketFeature("JobPageOrder", "Reverse") +
                                           TicketFeature("kit:JobAssumeStreamOrder", "kit:WellOrdered")),
            kOk);
  EXPECT_EQ(settings.job.pageOrder, kStandard);
  EXPECT_EQ(settings.job.assumeStreamOrder, kWellOrdered);
  EXPECT_EQ(settings.job.optimalDestinationPath->text, "/a.icc");

  ASSERT_EQ(tickets.Apply(Level::kDocument, TicketFeature("DocumentDuplex", "TwoSidedLongEdge")), kOk);
  // The job ticket has asked for duplex across all documents, and after that the document's own
  // TwoSidedLongEdge leaves no mark.
  EXPECT_EQ(settings.document.duplex, kUnset);
  ASSERT_EQ(tickets.Apply(Level::kDocument, TicketFeature("DocumentDuplex", "vendor:PrinterDefault") +
                                                TicketFeature("vendor:DocumentDarkenText", "vendor:Maximum")),
            kOk);
  EXPECT_EQ(settings.document.duplex, kOneSided);
  EXPECT_EQ(settings.document.darkenText, PDIDarkenText::kTwice);

  // Together with this vendor setting the collate choice comes out reversed: Uncollated gives
  // kCollated and Collated gives kUncollated. The two tickets below also swap the order of the
  // features, so the result may not depend on which is read first.
  const std::string copies =
      TicketFeature("vendor:DocumentCopiesSetting", "vendor:CopiesSetting", TicketProperty("vendor:MonoCopies", 3));
  ASSERT_EQ(tickets.Apply(Level::kDocument, copies + TicketFeature("DocumentCollate", "Uncollated")), kOk);
  EXPECT_EQ(settings.document.collate, kCollated);
  ASSERT_EQ(tickets.Apply(Level::kDocument, TicketFeature("DocumentCollate", "Collated") + copies), kOk);
  EXPECT_EQ(settings.document.collate, kUncollated);
}

TEST(Ticket, WhatEndsATicket) {
  const std::string landscape = TicketFeature("PageOrientation", "Landscape");
  const struct {
    std::string body;
    XPSErrorCode status;
    // What remains of the Landscape in the body. With kXmlStructure it is lost although it stands
    // before the faulty feature, while kInvalidTag keeps what came earlier. In the first row it
    // follows the feature that aborts the ticket, so it is not applied.
    XPSTicketOption orientation;
    const char* message;
  } cases[] = {
      {TicketFeature("PresentationDirection", "X") + landscape, kAbort, kUnset, "Missing case for a known Feature"},
      {"<psf:Property name='psk:Weight'><psf:Value/></psf:Property>", kAbort, kUnset, "known Property: Weight"},
      {landscape + "<psf:Feature><psf:Option/></psf:Feature>", kXmlStructure, kUnset,
       "Feature element requires a name"},
      {landscape + "<psf:Feature name='psk:PageScaling'/>", kInvalidTag, kLandscape, "Ignoring empty PageScaling"},
      {landscape + "<psf:ParameterInit name='psk:PageCopies'/>", kInvalidTag, kLandscape, "Expecting Child Element"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.body);
    TestPool pool;
    Tickets tickets(pool);
    EXPECT_EQ(tickets.ApplyToPage(test.body), test.status);
    EXPECT_EQ(tickets.settings.page.orientation, test.orientation);
    EXPECT_THAT(tickets.log.text(), HasSubstr(test.message));
  }
}

TEST(Ticket, LackOfMemoryIsNeverPassedOver) {
  const std::string body = TicketParameter("DocumentPageRanges", "1-2") +
                           TicketParameter("PageSourceColorProfileURI", "/a") +
                           TicketFeature("PageResolution", "X", Quality("psk:Draft"));
  ForEachAllocationFailure([&](TestPool& pool) {
    Tickets tickets(pool);
    const XPSErrorCode status = tickets.Apply(Level::kJob, body);
    // The pool is asked after the ticket has run, so the expected status follows what really
    // happened. A single refusal must surface as kOutOfMemory; quietly keeping a default, such as
    // the resolution of 600, would show up here as kOk.
    EXPECT_EQ(status, pool.refusedAny() ? kOutOfMemory : kOk) << pool.lastRefusal();
  });
}

}  // namespace
}  // namespace inkcount
