// The places where a particular printer may add to PrintTicket processing.
#pragma once

#include "xpsrip/xps/ticket/settings.h"
#include "xpsrip/xps/ticket/tree.h"

namespace inkcount {

// After every Feature.
void XPSOEMUnknownFeature(const XPSJob& job, const XPSTicketNode& feature, bool known);

// For every ParameterInit that has no effect of its own.
void XPSOEMUnknownParameterInit(const XPSJob& job, const XPSTicketNode& parameter);

// For a PageResolution without numbers: chooses them by the page's qualitative resolution.
XPSErrorCode XPSOEMPageResolution(const XPSJob& job, XPSTicketPage& page);

}  // namespace inkcount
