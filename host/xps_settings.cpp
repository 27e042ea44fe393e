/*
 * Fills the gaps that print tickets leave in media, duplex and collation, then fits the page's
 * media to the FixedPage and the caller's request. All functions edit one XPSTicketSettings in
 * place. Levels build on each other: a document takes missing media from the job and a page from
 * its document, so AdjustPrintTicket has to run for the outer level first.
 * AdjustPrintTicketForFixedPage works on the page level, where its steps depend on their order.
 */
#include "host/xps_settings.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "xpsrip/xps/job/page_layout.h"

namespace inkcount {
namespace {

using enum XPSTicketOption;

constexpr uint16_t kDeviceResolution = 600;

uint32_t RoundedMicrons(double microns) {
  // The cap keeps a computed length from equalling kNotGiven, which HasSize would take for a
  // missing one.
  return std::min(SaturateCast<uint32_t>(std::round(microns)), XPSTicketMedia::kNotGiven - 1);
}

uint32_t MicronsOf(double units) { return RoundedMicrons(units * kMicronsPerUnit + 0.5); }

bool HasSize(const XPSTicketMedia& media) {
  const auto isGiven = [](uint32_t length) { return length != 0 && length != XPSTicketMedia::kNotGiven; };
  return isGiven(media.width) && isGiven(media.height);
}

// The imageable area is what the origin leaves on all four sides.
void SetMediaSize(XPSTicketMedia& media, uint32_t width, uint32_t height) {
  media.width = width;
  media.height = height;
  // Signed 64-bit arithmetic makes margins wider than the media give a negative number to
  // saturate, not a huge wrapped one. With an origin of 4000, a width of 210000 leaves 202000.
  media.imageableWidth = SaturateCast<uint32_t>(width - 2 * int64_t{media.imageableOriginX});
  media.imageableHeight = SaturateCast<uint32_t>(height - 2 * int64_t{media.imageableOriginY});
}

// Must run once per named media, since a second run would swap the sides back. The origins are set
// before SetMediaSize, which reads them.
void ApplyMediaDefaults(XPSTicketMedia& media) {
  if (media.psOrientation) std::swap(media.width, media.height);
  media.imageableOriginX = media.imageableOriginY = XPSTicketMedia::kDefaultMargin;
  SetMediaSize(media, media.width, media.height);
}

// Media without an id is replaced whole by the enclosing level's, which has already had its sides
// swapped and margins set, so the defaults are not applied again.
void CompleteMedia(XPSTicketMedia& media, const XPSTicketMedia& enclosing) {
  if (media.id == kUnset) {
    media = enclosing;
  } else {
    ApplyMediaDefaults(media);
  }
}

bool HasCollatedCopies(const XPSTicketDocument& document) {
  return document.collate == kCollated && document.copiesAllPages > 1;
}

void AdjustJob(XPSTicketJob& job) {
  XPSTicketDocument& document = job.document;
  // No level encloses the job, so media without an id stays as it is.
  if (document.page.media.id != kUnset) ApplyMediaDefaults(document.page.media);
  if (job.duplexAllDocuments == kUnset) job.duplexAllDocuments = kOneSided;
  if (job.collateAllDocuments == kUnset)
    job.collateAllDocuments = document.collate == kUnset ? kCollated : document.collate;

  // Each copy of a document begins on a new sheet.
  const bool repeatsDocuments =
      (job.collateAllDocuments == kUncollated && job.copiesAllDocuments > 1) || HasCollatedCopies(document);
  // The job's duplex replaces even one that the document's own settings chose.
  if (job.duplexAllDocuments != kOneSided && repeatsDocuments) document.duplex = job.duplexAllDocuments;
}

void AdjustDocument(XPSTicketSettings& settings) {
  const XPSTicketJob& job = settings.job;
  XPSTicketDocument& document = settings.document;
  const XPSTicketMedia& media = document.page.media;
  // Comes first because the flip below reads the device size of this same media.
  CompleteMedia(document.page.media, job.document.page.media);

  const XPSTicketOption duplex = document.duplex == kUnset ? job.duplexAllDocuments : document.duplex;
  settings.duplexActive = duplex == kTwoSidedLongEdge || duplex == kTwoSidedShortEdge;
  // Flips for the long edge on media at least as wide as high, and for the short edge on higher
  // media. With a device size of 100 by 200, long edge gives false and short edge true.
  settings.duplexFlip =
      settings.duplexActive && (duplex == kTwoSidedLongEdge) == (media.deviceHeight <= media.deviceWidth);

  if (document.duplex == kUnset && job.duplexAllDocuments == kOneSided) document.duplex = kOneSided;
  if (document.collate == kUnset) document.collate = kCollated;
  // The copies counted here are those set at the job level, not this document's.
  if (job.duplexAllDocuments != kOneSided && HasCollatedCopies(job.document)) document.duplex = job.duplexAllDocuments;
}

// An unscaled page that is within four pixels of its media, upright or crosswise, is taken to mean exactly that media.
void SnapMediaToPage(XPSTicketPage& page, double width, double height) {
  const auto agrees = [&](double across, double down) {
    const auto near = [](double units, uint32_t microns, double dpi) {
      // The difference in inches times the resolution is in pixels: at 600 dpi, four pixels are
      // about 169 microns.
      return std::abs(units / kUnitsPerInch - microns / kMicronsPerInch) * dpi <= 4;
    };
    return near(across, page.media.width, page.resolutionX) && near(down, page.media.height, page.resolutionY);
  };
  // Swaps only the local copies, so that after a crosswise match the new size keeps the media's
  // orientation. If neither way agrees, the page is left untouched.
  if (!agrees(width, height)) std::swap(width, height);
  if (!agrees(width, height)) return;
  SetMediaSize(page.media, MicronsOf(width), MicronsOf(height));
  page.scaling = kFitApplicationMediaSizeToPageMediaSize;
}

void FitToRequestedSize(XPSTicketPage& page, XPSPageRequest::Size pixels, bool landscape) {
  // The media is kept upright: a landscape request for 1000 by 800 pixels becomes 800 by 1000.
  if (landscape) std::swap(pixels.width, pixels.height);
  page.scaling = kFitApplicationMediaSizeToPageMediaSize;
  page.media.imageableOriginX = page.media.imageableOriginY = 0;
  // Converts pixels at the page's resolution, so that must be final by now. 4800 pixels at 600 dpi
  // give 203200 microns.
  SetMediaSize(page.media, RoundedMicrons(pixels.width * kMicronsPerInch / page.resolutionX),
               RoundedMicrons(pixels.height * kMicronsPerInch / page.resolutionY));
}

// Shrinks every length that is measured on the media. marginX and marginY are measured on the FixedPage, and stay.
void Reduce(XPSTicketPage& page, int shift) {
  // A shift of 3 turns 203200 microns into 25400, an eighth of the pixels per side at an unchanged
  // resolution. Fractions are dropped.
  XPSTicketMedia& m = page.media;
  for (uint32_t* length : {&m.width, &m.height, &m.imageableWidth, &m.imageableHeight, &m.imageableOriginX,
                           &m.imageableOriginY, &m.targetWidth, &m.targetHeight, &m.targetOffsetX, &m.targetOffsetY}) {
    *length >>= shift;
  }
  page.scaleOffsetWidth >>= shift;
  page.scaleOffsetHeight >>= shift;
}

}  // namespace

XPSTicketSettings DefaultJobSettings() {
  XPSTicketSettings settings;
  settings.deviceResolutionX = settings.deviceResolutionY = kDeviceResolution;
  settings.pagesPerSheet = 1;
  settings.job.copiesAllDocuments = 1;
  settings.job.assumeStreamOrder = kNotWellOrdered;

  XPSTicketDocument& document = settings.job.document;
  document.copiesAllPages = 1;
  document.duplex = kOneSided;

  XPSTicketPage& page = document.page;
  page.copies = 1;
  page.resolutionX = page.resolutionY = kDeviceResolution;
  // SnapMediaToPage runs only for kNone, so never while this default stands.
  page.scaling = kFitApplicationMediaSizeToPageMediaSize;
  page.scaleOffsetAlignment = kCenter;
  return settings;
}

void AdjustPrintTicket(XPSTicketSettings& settings) {
  switch (settings.level) {
    case XPSTicketLevel::kJob: return AdjustJob(settings.job);
    case XPSTicketLevel::kDocument: return AdjustDocument(settings);
    case XPSTicketLevel::kPage: return CompleteMedia(settings.page.media, settings.document.page.media);
  }
}

void AdjustPrintTicketForFixedPage(XPSTicketSettings& settings, const XPSPageRequest& request) {
  XPSTicketPage& page = settings.page;
  XPSTicketMedia& media = page.media;
  const double width = settings.fixedPageWidth, height = settings.fixedPageHeight;
  if (HasSize(media)) {
    SetMediaSize(media, media.width, media.height);  // A target size sets media without naming any.
  } else {
    // The shorter side becomes the width, so media made from the page is upright even for a
    // landscape page.
    SetMediaSize(media, MicronsOf(std::min(width, height)), MicronsOf(std::max(width, height)));
  }
  if (page.scaling == kNone) SnapMediaToPage(page, width, height);
  if (request.dpi) page.resolutionX = page.resolutionY = *request.dpi;
  // Overrides the media size settled above. It follows the dpi change, whose resolution it uses,
  // and a square page counts as landscape.
  if (request.size) FitToRequestedSize(page, *request.size, height <= width);
  // Comes last: SnapMediaToPage has to compare the FixedPage with unreduced media, and a requested
  // size is reduced too.
  Reduce(page, request.reduceShift);
}

}  // namespace inkcount
