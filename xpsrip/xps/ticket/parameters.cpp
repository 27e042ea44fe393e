// ParameterInit elements and page ranges.
#include <algorithm>

#include "xpsrip/base/ascii.h"
#include "xpsrip/xps/markup/value_parsers.h"
#include "xpsrip/xps/ticket/features.h"
#include "xpsrip/xps/ticket/oem.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using Parameter = XPSTicketParameter;

// One range of a list: a number, or two with a dash between them. Every other character is passed over.
std::optional<XPSTicketPageRange> ParseRange(std::string_view text) {
  const auto number = [](std::string_view digits) {
    uint32_t value = 0;
    for (const char c : digits) {
      if (IsDigit(c)) value = SaturateCast<uint32_t>(uint64_t{value} * 10 + (c - '0'));
    }
    return value;
  };
  const size_t dash = text.find('-');
  const uint32_t first = number(text.substr(0, dash));
  const uint32_t last = dash == std::string_view::npos ? first : number(text.substr(dash));
  if (first == 0 || last == 0 || dash != text.rfind('-')) return std::nullopt;
  return XPSTicketPageRange{std::min(first, last), std::max(first, last)};
}

XPSErrorCode XPSTicketParsePageRanges(PMPool& pool, std::string_view text, Ref<XPSTicketPageRanges>& field) {
  Ref<XPSTicketPageRanges> list = MakeRef<XPSTicketPageRanges>(pool, pool);
  if (!list) return kOutOfMemory;
  do {
    const std::string_view item = text.substr(0, text.find(','));
    const std::optional<XPSTicketPageRange> range = ParseRange(item);
    if (!range) return kInvalidValue;
    if (!list->ranges.Push(*range)) return kOutOfMemory;
    text.remove_prefix(item.size());
  } while (Consume(text, ','));
  field = std::move(list);
  return kOk;
}

XPSErrorCode SetUnsigned(int32_t value, uint32_t& field) {
  if (value < 0) return kInvalidValue;
  field = value;
  return kOk;
}

XPSErrorCode SetMediaSide(const XPSJob& job, const char* name, int32_t value, uint32_t& side) {
  if (std::cmp_greater_equal(value, kXPSSmallestMediaSide)) return SetUnsigned(value, side);
  return XPSReportError(job, kInvalidValue, "Ignoring %s less than one centimeter (%d microns)", name, value);
}

XPSErrorCode ApplyParameter(const XPSJob& job, const XPSTicketNode& node, const XPSTicketSections& sections) {
  XPSTicketPage& page = *sections.page;
  const int32_t value = XPSParseInteger(node.text());
  switch (node.parameter()) {
    case Parameter::kDocumentCopiesAllPages:
    case Parameter::kJobCopiesAllDocuments: break;
    case Parameter::kDocumentPageRanges:
      if (!sections.document) return kWrongContext;
      return XPSTicketParsePageRanges(job.pool, node.text(), sections.document->pageRanges);
    case Parameter::kPageCopies: return SetUnsigned(value, page.copies);

    case Parameter::kPageMediaSizeMediaSizeWidth:
    case Parameter::kPageMediaSizePSWidth: return SetMediaSide(job, "MediaSizeWidth", value, page.media.width);
    case Parameter::kPageMediaSizeMediaSizeHeight:
    case Parameter::kPageMediaSizePSHeight: return SetMediaSide(job, "MediaSizeHeight", value, page.media.height);
    case Parameter::kPageMediaSizePSWidthOffset: return SetUnsigned(value, page.media.imageableOriginX);
    case Parameter::kPageMediaSizePSHeightOffset: return SetUnsigned(value, page.media.imageableOriginY);
    case Parameter::kPageMediaSizePSOrientation: page.media.psOrientation = value != 0; break;

    case Parameter::kPageScalingOffsetWidth: page.scaleOffsetWidth = value; break;
    case Parameter::kPageScalingOffsetHeight: page.scaleOffsetHeight = value; break;
    case Parameter::kPageScalingScale: page.scaleWidth = page.scaleHeight = static_cast<float>(value); break;
    case Parameter::kPageScalingScaleWidth: page.scaleWidth = static_cast<float>(value); break;
    case Parameter::kPageScalingScaleHeight: page.scaleHeight = static_cast<float>(value); break;

    case Parameter::kPageDeviceColorSpaceProfileURI:
      return XPSTicketStoreText(job.pool, node.text(), page.deviceProfileURI);
    case Parameter::kPageBlendColorSpaceICCProfileURI:
      return XPSTicketStoreText(job.pool, node.text(), page.blendProfileURI);
    case Parameter::kPageSourceColorProfileURI: return XPSTicketStoreText(job.pool, node.text(), page.sourceProfileURI);

    default: XPSOEMUnknownParameterInit(job, node);
  }
  return kOk;
}

XPSErrorCode ReportParameter(const XPSJob& job, XPSErrorCode status, const XPSTicketNode& node) {
  const char* name = node.name.c_str();
  if (status == kWrongContext) {
    return XPSReportError(job, status, "Ignoring invalid Parameter \"%s\" in a %s PrintTicket", name, "Page");
  }
  if (status != kInvalidValue) return XPSReportError(job, status, "Unexpected \"%s\" ParameterInit error", name);
  return XPSReportError(job, status, "Bad \"%s\" Parameter value: %d", name, XPSParseInteger(node.text()));
}

}  // namespace

bool XPSTicketDocument::PageInRanges(uint32_t number) const {
  const auto holds = [number](XPSTicketPageRange range) { return number >= range.first && number <= range.last; };
  return !pageRanges || std::any_of(pageRanges->ranges.begin(), pageRanges->ranges.end(), holds);
}

XPSErrorCode XPSTicketProcessParameterInit(XPSJob& job, const XPSTicketNode& parameter) {
  const XPSErrorCode status = ApplyParameter(job, parameter, XPSPrintTicketLevelRecords(*job.ticket));
  if (!Failed(status)) return kOk;
  const XPSErrorCode action = job.ActionFor(ReportParameter(job, status, parameter));
  // A setting lost for lack of memory would change the count without anybody knowing.
  if (status == kOutOfMemory) return status;
  return action > kRecovered ? action : kOk;
}

}  // namespace inkcount
