// Sets the engine up for each FixedPage, and hands finished sides to the host.
#pragma once

#include <cstdint>

#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/job/page_handle.h"
#include "xpsrip/xps/job/page_layout.h"

namespace inkcount {

class XPSPageSetup {
 public:
  explicit XPSPageSetup(XPSJob& job) : job_(job) {}

  // From the page level of the job's settings: the page's layout, its colours and, unless it joins others on a side, a
  // new page to draw on.
  XPSErrorCode XPSPrintTicketSetupPage(const XPSFixedPageFrame& frame);

  // Whether the side has all the pages that it takes.
  bool sideIsFull() const;

  // Finishes the side and hands it over, for the host to pull its bands.
  XPSErrorCode TakePage(XPSPageHandle& page) const;

  // Finishes the side and gives it to the host's band output.
  XPSErrorCode XPSPrintPage() { return Print(Side::kDrawn); }

  // The same for a blank side like the previous one.
  XPSErrorCode PrintPadPage();

  // Drops what has been drawn on the side.
  void AbandonPage();

  // Whether the next side is the back of a sheet.
  bool backSide() const { return backSide_; }

  XPSPageRequest request;
  uint32_t pagesParsed = 0;

 private:
  XPSErrorCode SetUp(const XPSFixedPageFrame& frame);
  XPSErrorCode SetUpCell(const XPSFixedPageFrame& frame);
  XPSErrorCode BeginSide(XPSTicketPage& page);
  XPSErrorCode XPSDeviceFrameSetup(const XPSTicketPage& page);
  // A side with the pages drawn on it, or a blank one that pads a sheet.
  enum class Side : uint8_t { kDrawn, kPad };
  XPSErrorCode Print(Side side);

  XPSJob& job_;
  XPSSheetLayout sheet_;
  int32_t pageWidth_ = 0;  // Before it is padded.
  bool backSide_ = false;
};

}  // namespace inkcount
