// This printer adds no keywords of its own here, and knows three resolutions.
#include "xpsrip/xps/ticket/oem.h"

namespace inkcount {

void XPSOEMUnknownFeature(const XPSJob& job, const XPSTicketNode& feature, bool known) {
  if (known || feature.ns == XPSNamespace::kNone) return;
  XPSReportWarning(job, "Ignoring unknown Feature: \"%s\"", feature.name.c_str());
}

void XPSOEMUnknownParameterInit(const XPSJob& job, const XPSTicketNode& parameter) {
  if (parameter.ns == XPSNamespace::kNone) return;
  XPSReportWarning(job, "Ignoring unknown ParameterInit: \"%s\"", parameter.name.c_str());
}

XPSErrorCode XPSOEMPageResolution(const XPSJob& job, XPSTicketPage& page) {
  const auto set = [&page](uint16_t x, uint16_t y) {
    page.resolutionX = x;
    page.resolutionY = y;
    return XPSErrorCode::kOk;
  };
  switch (page.qualitativeResolution) {
    case XPSTicketValue::kDefault:
    case XPSTicketValue::kOther: return set(job.ticket->deviceResolutionX, job.ticket->deviceResolutionY);
    case XPSTicketValue::kDraft: return set(300, 300);
    case XPSTicketValue::kNormal: return set(600, 600);
    case XPSTicketValue::kHigh: return set(1200, 1200);
    default: return XPSReportError(job, XPSErrorCode::kInvalidValue, "No valid PageResolution values found");
  }
}

}  // namespace inkcount
