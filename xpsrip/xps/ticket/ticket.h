// PrintTickets, level by level. For each level the caller starts it, has its ticket parsed into the job's settings,
// lets the host adjust them, interprets the level's content and finishes the level.
#pragma once

#include <string_view>

#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/ticket/settings.h"

namespace inkcount {

// The sections that a ticket of the current level writes; those of the levels above it are null.
struct XPSTicketSections {
  XPSTicketJob* job = nullptr;
  XPSTicketDocument* document = nullptr;
  XPSTicketPage* page = nullptr;
};

XPSTicketSections XPSPrintTicketLevelRecords(XPSTicketSettings& settings);

// The job level starts from the host's defaults, each other level from the one above, without its media.
XPSErrorCode XPSPrintTicketSetLevel(XPSJob& job, XPSTicketLevel level);

// Lets go of the level's ticket part. Its settings stay readable until the level is started again.
XPSErrorCode XPSPrintTicketFinish(XPSJob& job, XPSTicketLevel level);

// Makes the part the current level's ticket and merges it into the settings. A setting that cannot be used is reported
// and passed over; broken markup and lack of memory are failures.
XPSErrorCode XPSParsePrintTicket(XPSJob& job, XPSInputPart& part);

// The same for a ticket of the host's own.
XPSErrorCode XPSParsePrintTicketBuffer(XPSJob& job, std::string_view text);

}  // namespace inkcount
