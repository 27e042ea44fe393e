// What the RIP asks of the program that drives it. A question that the host leaves alone keeps the RIP's own proposal.
#pragma once

#include <span>

#include "xpsrip/base/color_format.h"
#include "xpsrip/ccm/request.h"
#include "xpsrip/xps/core/error.h"

namespace inkcount {

struct XPSPageHandle;
struct XPSTicketSettings;

class XPSHost {
 public:
  // In: the format proposed for the page. Out: the one to use.
  virtual XPSErrorCode OnQueryPixelFormat(ColorFormat&) { return XPSErrorCode::kOk; }

  // From the second page on: whether to set the colours up anew although no setting has changed.
  virtual XPSErrorCode OnQueryRebuildColor(bool&) { return XPSErrorCode::kOk; }

  // At the start of the job level: the host's defaults.
  virtual XPSErrorCode OnQueryJobSettings(XPSTicketSettings&) { return XPSErrorCode::kOk; }

  // After the PrintTicket of each level has been merged.
  virtual XPSErrorCode OnQueryAdjustPrintTicket(XPSTicketSettings&) { return XPSErrorCode::kOk; }

  // Once the size of a FixedPage is known: its media and imageable area.
  virtual XPSErrorCode OnQueryAdjustPrintTicketForFixedPage(XPSTicketSettings&) { return XPSErrorCode::kOk; }

  // The colour resources that a page needs; the host may claim some of them for itself.
  virtual XPSErrorCode OnQueryColorantList(RMColorantList&) { return XPSErrorCode::kOk; }

  // Requests for the resources that it has claimed, and the end of the use of its answers.
  virtual XPSErrorCode OnQueryColorantFormats(std::span<RMRequest>) { return XPSErrorCode::kOk; }
  virtual XPSErrorCode OnReleaseColorantFormats(std::span<RMRequest>) { return XPSErrorCode::kOk; }

  // Takes pixels out of a finished page: called for each band that the host asks for, or once for each printed side.
  virtual XPSErrorCode HostBandOutput(const XPSPageHandle&) { return XPSErrorCode::kOk; }

 protected:
  ~XPSHost() = default;
};

}  // namespace inkcount
