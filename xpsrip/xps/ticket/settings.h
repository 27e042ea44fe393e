// Everything that PrintTickets say about the job, the current document and the current page.
//
// Each level starts as a copy of the level above. Texts and page ranges are shared by reference, so any section may be
// copied and kept for as long as the job's pool lives.
#pragma once

#include <cstdint>

#include "xpsrip/base/matrix.h"
#include "xpsrip/pdi/state/context.h"
#include "xpsrip/pm/ref.h"
#include "xpsrip/pm/string.h"
#include "xpsrip/pm/vector.h"
#include "xpsrip/xps/package/part.h"
#include "xpsrip/xps/ticket/keywords.h"

namespace inkcount {

enum class XPSTicketLevel : uint32_t { kJob = 0, kDocument = 1, kPage = 2 };

struct XPSTicketText final : RefCounted {
  explicit XPSTicketText(PMPool& pool) : text(pool) {}

  PoolString text;
};

// Page numbers from 1, both ends included.
struct XPSTicketPageRange {
  uint32_t first = 0;
  uint32_t last = 0;
};

struct XPSTicketPageRanges final : RefCounted {
  explicit XPSTicketPageRanges(PMPool& pool) : ranges(pool) {}

  PoolVector<XPSTicketPageRange> ranges;
};

// Lengths are in microns.
struct XPSTicketMedia {
  static constexpr uint32_t kNotGiven = UINT32_MAX;  // In width or height. At the job level 0 means the same.
  static constexpr uint32_t kDefaultMargin = 4233;   // A sixth of an inch.

  XPSTicketOption id = XPSTicketOption::kUnset;
  bool psOrientation = false;  // Width and height are to be exchanged.
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t imageableWidth = 0;
  uint32_t imageableHeight = 0;
  uint32_t imageableOriginX = 0;
  uint32_t imageableOriginY = 0;
  uint32_t deviceWidth = 0;  // In pixels, from page set-up.
  uint32_t deviceHeight = 0;
  uint32_t targetWidth = 0;  // Of the printer vendor's FitToPage.
  uint32_t targetHeight = 0;
  uint32_t targetOffsetX = 0;
  uint32_t targetOffsetY = 0;
  uint32_t savedWidth = 0;  // The media size that a target size has replaced.
  uint32_t savedHeight = 0;
  uint32_t marginX = 0;
  uint32_t marginY = 0;
};

struct XPSTicketMediaType {
  XPSTicketOption id = XPSTicketOption::kUnset;
  XPSTicketValue coating = XPSTicketValue::kUnset;
  XPSTicketValue material = XPSTicketValue::kUnset;
  XPSTicketValue prePrinted = XPSTicketValue::kUnset;
  XPSTicketValue prePunched = XPSTicketValue::kUnset;
  XPSTicketValue recycled = XPSTicketValue::kUnset;
  float weight = 0;
};

struct XPSTicketPage {
  Ref<XPSInputPart> ticketPart;
  bool borderless = false;

  XPSTicketOption colorManagement = XPSTicketOption::kUnset;
  XPSTicketOption renderingIntent = XPSTicketOption::kUnset;  // An ICM intent or a photo intent, whichever came last.
  Ref<XPSTicketText> deviceProfileURI;
  XPSTicketOption deviceColorSpaceUsage = XPSTicketOption::kUnset;
  Ref<XPSTicketText> blendProfileURI;
  XPSTicketOption blendColorSpace = XPSTicketOption::kUnset;
  Ref<XPSTicketText> sourceProfileURI;
  XPSTicketOption sourceColorProfile = XPSTicketOption::kUnset;

  PDIMatrix pageMatrix;  // From 1/96 inch to device pixels, from page set-up.
  XPSTicketMedia media;  // The one setting that a level does not inherit.
  XPSTicketMediaType mediaType;
  XPSTicketOption orientation = XPSTicketOption::kUnset;

  XPSTicketOption outputColor = XPSTicketOption::kUnset;
  uint32_t deviceBitsPerPixel = 0;
  uint32_t driverBitsPerPixel = 0;
  uint32_t copies = 0;
  uint16_t resolutionX = 0;  // Dots per inch.
  uint16_t resolutionY = 0;
  XPSTicketValue qualitativeResolution = XPSTicketValue::kUnset;

  XPSTicketOption scaling = XPSTicketOption::kUnset;
  XPSTicketOption scaleOffsetAlignment = XPSTicketOption::kUnset;
  int32_t scaleOffsetWidth = 0;  // Microns.
  int32_t scaleOffsetHeight = 0;
  float scaleWidth = 0;  // Percent.
  float scaleHeight = 0;

  bool opaque = false;  // From the FixedPage.
  XPSTicketOption printAllTextAsBlack = XPSTicketOption::kUnset;
};

enum class XPSPresentationDirection : uint32_t {
  kRightBottom,
  kRightTop,
  kLeftBottom,
  kLeftTop,
  kBottomRight,
  kBottomLeft,
  kTopRight,
  kTopLeft,
};

// Pages per sheet. Only the host can ask for it.
struct XPSTicketNUp {
  bool active = false;
  XPSPresentationDirection direction = XPSPresentationDirection::kRightBottom;
  uint32_t pagesPerSheet = 0;
};

struct XPSTicketDocument {
  // Whether the page with this number is to be printed.
  bool PageInRanges(uint32_t number) const;

  Ref<XPSInputPart> ticketPart;
  XPSTicketPage page;
  XPSTicketOption collate = XPSTicketOption::kUnset;
  uint32_t copiesAllPages = 0;
  XPSTicketNUp nUp;
  XPSTicketOption duplex = XPSTicketOption::kUnset;
  Ref<XPSTicketPageRanges> pageRanges;  // Null for all pages.
  uint32_t pageNumber = 0;              // Of the FixedPage being interpreted, from 1.
  uint32_t pagesInDocument = 0;         // Set up so far.
  uint32_t monoCopies = 0;
  uint32_t colorCopies = 0;
  PDIDarkenText darkenText = PDIDarkenText::kNone;
};

struct XPSTicketJob {
  Ref<XPSInputPart> ticketPart;
  XPSTicketDocument document;
  XPSTicketOption collateAllDocuments = XPSTicketOption::kUnset;
  uint32_t copiesAllDocuments = 0;
  XPSTicketOption duplexAllDocuments = XPSTicketOption::kUnset;
  XPSTicketNUp nUp;
  Ref<XPSTicketText> optimalDestinationProfile;
  Ref<XPSTicketText> optimalDestinationPath;
  XPSTicketOption pageOrder = XPSTicketOption::kUnset;
  uint32_t documentsInJob = 0;  // Interpreted so far.
  uint32_t pagesInJob = 0;      // Set up so far.
  XPSTicketOption assumeStreamOrder = XPSTicketOption::kUnset;
};

struct XPSTicketSettings {
  float fixedPageWidth = 0;  // Of the FixedPage being set up, in 1/96 inch.
  float fixedPageHeight = 0;
  uint16_t deviceResolutionX = 0;
  uint16_t deviceResolutionY = 0;

  XPSTicketJob job;
  XPSTicketDocument document;
  XPSTicketPage page;
  XPSTicketPage previousPage;  // As it was when the last page was set up.

  bool duplexActive = false;  // Both from the host.
  bool duplexFlip = false;

  bool nUpActive = false;
  uint32_t pagesSetUp = 0;
  uint32_t pagesPerSheet = 0;
  uint32_t nUpColumns = 0;
  uint32_t nUpRows = 0;

  XPSTicketLevel level = XPSTicketLevel::kJob;
};

}  // namespace inkcount
