/*
 * Prepares the engine for one FixedPage at a time and delivers each finished side to the host. A
 * page passes validation, defaults, the host's adjustments and a possible pad side, then gets
 * either a side to itself or the next cell of a shared one. The job's ticket settings carry state
 * between calls: pagesSetUp counts the pages on the open side, and previousPage describes the page
 * before. Printing, taking or abandoning a side sets pagesSetUp back to zero, which lets the next
 * page open a new one.
 */
#include "xpsrip/xps/job/page_setup.h"

#include "xpsrip/pdi/engine.h"
#include "xpsrip/xps/core/host.h"
#include "xpsrip/xps/page/color/page_colors.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

// Testing the shorter side first keeps zero out of the division, and a NaN on either side fails a
// comparison. 10 by 5000 has a ratio of exactly 500 and passes; 10 by 5001 does not.
bool HasValidDimensions(const XPSFixedPageFrame& frame) {
  constexpr double kMaxAspectRatio = 500;
  constexpr double kMaxSide = 1e30;  // The settings hold the size in single precision.
  const auto [shorter, longer] = std::minmax(frame.width, frame.height);
  return shorter > 0 && longer < kMaxSide && longer / shorter <= kMaxAspectRatio;
}

}  // namespace

XPSErrorCode XPSPageSetup::XPSPrintTicketSetupPage(const XPSFixedPageFrame& frame) {
  if (!HasValidDimensions(frame)) {
    return XPSReportError(job_, kLimitExceeded, "Error from XPSPrintTicketSetupPage - Invalid FixedPage dimensions");
  }
  const XPSErrorCode status = SetUp(frame);
  // Copied only now, because SetUp still compares with the page before; it happens on failure too.
  job_.ticket->previousPage = job_.ticket->page;
  return status;
}

XPSErrorCode XPSPageSetup::SetUp(const XPSFixedPageFrame& frame) {
  using enum XPSTicketOption;
  XPSTicketSettings& settings = *job_.ticket;
  XPSTicketPage& page = settings.page;
  if (page.scaling == kUnset) page.scaling = kNone;
  if (page.orientation == kUnset) page.orientation = frame.height < frame.width ? kLandscape : kPortrait;
  page.opaque = frame.opaque;
  settings.fixedPageWidth = static_cast<float>(frame.width);
  settings.fixedPageHeight = static_cast<float>(frame.height);
  // The host gets the settings with the defaults filled in, before anything is laid out. Its
  // failure is only noted, and the page goes on.
  if (const XPSErrorCode status = job_.host->OnQueryAdjustPrintTicketForFixedPage(settings); Failed(status)) {
    XPSNoteError(job_, status, "Error from XPSQueryAdjustPrintTicketForFixedPage");
  }

  // Other media cannot go on the back of this sheet.
  if (backSide_ && settings.pagesSetUp == 0 && page.media.id != settings.previousPage.media.id) {
    // Printing the pad turns backSide_, so the new page starts on a front. It must precede the
    // counting below, as it sets pagesSetUp to zero.
    RETURN_IF_FAILED(XPSReportIfFailed(job_, PrintPadPage(), "XPSPrintTicketSetupPage"));
  }
  ++settings.job.pagesInJob;
  ++settings.document.pagesInDocument;
  ++settings.pagesSetUp;
  PDIRsetDarkenText(*job_.pdiState, settings.document.darkenText);

  if (settings.nUpActive) return SetUpCell(frame);
  XPSPageScalingSetup(job_, frame, request, page);
  return BeginSide(page);
}

XPSErrorCode XPSPageSetup::SetUpCell(const XPSFixedPageFrame& frame) {
  XPSTicketSettings& settings = *job_.ticket;
  XPSTicketPage& page = settings.page;
  // The first page on a side opens the sheet. It works on a copy of the job's or document's page
  // settings, so settings.page still describes the FixedPage.
  if (settings.pagesSetUp == 1) {
    const bool ofJob = settings.job.nUp.active;
    XPSTicketPage sheet = ofJob ? settings.job.document.page : settings.document.page;
    if (sheet.media.id == XPSTicketOption::kUnset) sheet.media = page.media;
    if (sheet.orientation == XPSTicketOption::kUnset) sheet.orientation = page.orientation;
    sheet_.XPSPagesPerSheetSetup(job_, ofJob ? settings.job.nUp : settings.document.nUp, sheet);
    RETURN_IF_FAILED(BeginSide(sheet));
  }
  PDIContext& engine = *job_.pdiState;
  page.media.deviceWidth = engine.device.width;
  page.media.deviceHeight = engine.device.height;
  sheet_.XPSNUpScalingSetup(frame, page);
  PDIRsetmatrix(engine, page.pageMatrix);
  return kOk;
}

XPSErrorCode XPSPageSetup::BeginSide(XPSTicketPage& page) {
  pageWidth_ = static_cast<int32_t>(page.media.deviceWidth);
  RETURN_IF_FAILED(job_.xpsCM->XPSSetPageRenderInfo(page));
  return XPSDeviceFrameSetup(page);
}

XPSErrorCode XPSPageSetup::XPSDeviceFrameSetup(const XPSTicketPage& page) {
  PDIContext& engine = *job_.pdiState;
  // Several pages on a side come out so small that hairlines would drop out between pixel centres.
  PDIRsetpixelrule(engine, job_.ticket->nUpActive ? PDIPixelRule::kTouched : PDIPixelRule::kCentre);
  PDIresolution(engine, page.resolutionX, page.resolutionY);
  PDIframedevice(engine);
  if (Failed(PDIdimensions(engine, static_cast<int32_t>(page.media.deviceWidth),
                           static_cast<int32_t>(page.media.deviceHeight), engine.device.pageFormat, page.pageMatrix))) {
    // Returned as kAbandonPage and not as the noted kPdiError, so that a caller can tell this
    // failure from the others.
    XPSNoteError(job_, kPdiError, "PDIdimensions failed");
    return kAbandonPage;
  }
  if (Failed(PDIBeginPage(engine))) return kOutOfMemory;
  return Failed(PDIRsetCA(engine, 1)) ? kPdiError : kOk;
}

bool XPSPageSetup::sideIsFull() const {
  const XPSTicketSettings& settings = *job_.ticket;
  return !settings.nUpActive || settings.pagesSetUp >= settings.pagesPerSheet;
}

XPSErrorCode XPSPageSetup::TakePage(XPSPageHandle& page) const {
  job_.ticket->pagesSetUp = 0;
  page.backSide = backSide_;
  return XPSFinishPage(job_, pageWidth_, page);
}

XPSErrorCode XPSPageSetup::PrintPadPage() {
  // Goes past BeginSide, so pageWidth_ keeps the width of the side before.
  RETURN_IF_FAILED(XPSDeviceFrameSetup(job_.ticket->previousPage));
  return Print(Side::kPad);
}

XPSErrorCode XPSPageSetup::Print(Side side) {
  XPSPageHandle page{.pageIndex = static_cast<int32_t>(pagesParsed), .padPage = side == Side::kPad};
  const XPSErrorCode finished = TakePage(page);
  // Turned after TakePage has read it, and even when finishing failed.
  if (job_.ticket->duplexActive) backSide_ = !backSide_;
  RETURN_IF_FAILED(finished);
  const XPSErrorCode status = job_.host->HostBandOutput(page);
  return Failed(status) ? XPSReportError(job_, status, "PageCallback returned error") : kOk;
}

// backSide_ is left alone, so the next page takes the same side of the sheet.
void XPSPageSetup::AbandonPage() {
  PDIresetdevice(*job_.pdiState);
  job_.pdiState->pageDL.reset();
  job_.ticket->pagesSetUp = 0;
}

}  // namespace inkcount
