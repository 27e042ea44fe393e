// The host's answers about PrintTicket settings: a 600 dpi printer that cannot print within a sixth of an inch of the
// edge.
#pragma once

#include "xpsrip/xps/job/page_handle.h"
#include "xpsrip/xps/ticket/settings.h"

namespace inkcount {

XPSTicketSettings DefaultJobSettings();

// Completes the media, duplex and collation of the level whose ticket has just been merged.
void AdjustPrintTicket(XPSTicketSettings& settings);

// Gives the page media, its own size if no ticket names any, and applies the request. A reduced page is made by
// shrinking the media at the same resolution.
void AdjustPrintTicketForFixedPage(XPSTicketSettings& settings, const XPSPageRequest& request);

}  // namespace inkcount
