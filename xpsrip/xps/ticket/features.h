// What the top-level nodes of a ticket tree write into the sections of the current level.
#pragma once

#include "xpsrip/xps/ticket/ticket.h"
#include "xpsrip/xps/ticket/tree.h"

namespace inkcount {

// A failure from these three ends the ticket; whatever can be passed over has been reported and gives kOk.
XPSErrorCode XPSTicketProcessFeature(XPSJob& job, const XPSTicketNode& feature);
XPSErrorCode XPSTicketProcessProperty(XPSJob& job, const XPSTicketNode& property);
XPSErrorCode XPSTicketProcessParameterInit(XPSJob& job, const XPSTicketNode& parameter);

// The larger features, each from its Option (media.cpp, page_features.cpp).
XPSErrorCode XPSTicketReadMediaSize(const XPSJob& job, const XPSTicketNode& option, XPSTicketMedia& media);
XPSErrorCode XPSTicketReadMediaType(const XPSJob& job, const XPSTicketNode& option, XPSTicketMediaType& type);
XPSErrorCode XPSTicketReadOutputColor(const XPSJob& job, const XPSTicketNode& option, XPSTicketPage& page);
XPSErrorCode XPSTicketReadResolution(const XPSJob& job, const XPSTicketNode& option, XPSTicketPage& page);
// This one from its Feature.
XPSErrorCode XPSTicketReadScaling(const XPSJob& job, const XPSTicketNode& feature, XPSTicketPage& page);

// A media size below a centimetre is refused.
inline constexpr uint32_t kXPSSmallestMediaSide = 10000;

// kOutOfMemory, unreported, leaves the field as it was.
XPSErrorCode XPSTicketStoreText(PMPool& pool, std::string_view text, Ref<XPSTicketText>& field);

// The level's name in messages about what it cannot hold.
inline const char* XPSTicketLevelName(const XPSTicketSections& sections) {
  return sections.document ? "Document" : "Page";
}

}  // namespace inkcount
