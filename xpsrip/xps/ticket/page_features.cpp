// PageOutputColor, PageResolution and PageScaling.
#include "xpsrip/xps/markup/value_parsers.h"
#include "xpsrip/xps/ticket/features.h"
#include "xpsrip/xps/ticket/oem.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using Kind = XPSTicketNodeKind;
using Option = XPSTicketOption;
using Parameter = XPSTicketParameter;
using Property = XPSTicketProperty;

XPSErrorCode ReadBitsPerPixel(const XPSJob& job, const XPSTicketNode& property, uint32_t& field) {
  RETURN_IF_FAILED(XPSTicketExpectValue(job, property, XPSTicketValueType::kInteger));
  const int32_t bits = XPSParseInteger(property.text());
  if (bits <= 0) {
    return XPSReportError(job, kInvalidValue, "Invalid PageOutputColor %s value: \"%d\"", property.name.c_str(), bits);
  }
  field = bits;
  return kOk;
}

XPSErrorCode ReadDotsPerInch(const XPSJob& job, const XPSTicketNode& property, uint16_t& field) {
  RETURN_IF_FAILED(XPSTicketExpectValue(job, property, XPSTicketValueType::kInteger));
  const int32_t dots = XPSParseInteger(property.text());
  if (dots < 1 || dots > UINT16_MAX)
    return XPSReportError(job, kInvalidValue, "Invalid PageResolution value: %d", dots);
  field = static_cast<uint16_t>(dots);
  return kOk;
}

XPSErrorCode ReadOffset(const XPSJob& job, const XPSTicketNode& property, Parameter parameter, int32_t& field) {
  std::optional<int32_t> offset;
  RETURN_IF_FAILED(XPSTicketExpectParameterRef(job, property, parameter, offset));
  field = offset.value_or(field);
  return kOk;
}

// Into each of `fields`.
XPSErrorCode ReadPercentage(const XPSJob& job, const XPSTicketNode& property, Parameter parameter,
                            std::initializer_list<float*> fields) {
  std::optional<int32_t> percent;
  RETURN_IF_FAILED(XPSTicketExpectParameterRef(job, property, parameter, percent));
  bool tooSmall = false;
  for (float* field : fields) {
    if (percent) *field = static_cast<float>(*percent);
    tooSmall = tooSmall || *field < 1;
  }
  if (!tooSmall) return kOk;
  return XPSReportError(job, kInvalidValue, "%s %s value %s is less than 1.0", property.parent->name.c_str(),
                        property.name.c_str(), property.text());
}

XPSErrorCode ReadCustomScaling(const XPSJob& job, const XPSTicketNode& option, XPSTicketPage& page) {
  RETURN_IF_FAILED(option.ForEachChild([&](const XPSTicketNode& child) {
    switch (child.scoredProperty()) {
      case Property::kOffsetWidth:
        return ReadOffset(job, child, Parameter::kPageScalingOffsetWidth, page.scaleOffsetWidth);
      case Property::kOffsetHeight:
        return ReadOffset(job, child, Parameter::kPageScalingOffsetHeight, page.scaleOffsetHeight);
      case Property::kScale:
        return ReadPercentage(job, child, Parameter::kPageScalingScale, {&page.scaleWidth, &page.scaleHeight});
      case Property::kScaleWidth:
        return ReadPercentage(job, child, Parameter::kPageScalingScaleWidth, {&page.scaleWidth});
      case Property::kScaleHeight:
        return ReadPercentage(job, child, Parameter::kPageScalingScaleHeight, {&page.scaleHeight});
      default: return XPSTicketInvalidName(job, child);
    }
  }));
  if (page.scaleWidth != 0 && page.scaleHeight != 0) return kOk;
  return XPSReportError(job, kInvalidValue, "%s Scale/ScaleWidth/ScaleHeight value(s) missing", option.name.c_str());
}

XPSErrorCode ReadFitTarget(const XPSJob& job, const XPSTicketNode& option, XPSTicketMedia& media) {
  media.targetWidth = media.targetHeight = media.targetOffsetX = media.targetOffsetY = 0;
  const XPSErrorCode status = option.ForEachChild([&](const XPSTicketNode& child) {
    // The target is what gets printed on, so it stands for the media too.
    const auto read = [&](Parameter parameter, uint32_t& target, uint32_t& ofMedia) {
      std::optional<uint32_t> length;
      RETURN_IF_FAILED(XPSTicketReadUnsigned(job, child, parameter, length));
      if (length) target = ofMedia = *length;
      return kOk;
    };
    switch (child.scoredProperty()) {
      case Property::kTargetMediaSizeWidth:
        return read(Parameter::kPageScalingTargetMediaSizeWidth, media.targetWidth, media.width);
      case Property::kTargetMediaSizeHeight:
        return read(Parameter::kPageScalingTargetMediaSizeHeight, media.targetHeight, media.height);
      case Property::kTargetMediaSizeXOffset:
        return read(Parameter::kPageScalingTargetMediaSizeXOffset, media.targetOffsetX, media.imageableOriginX);
      case Property::kTargetMediaSizeYOffset:
        return read(Parameter::kPageScalingTargetMediaSizeYOffset, media.targetOffsetY, media.imageableOriginY);
      case Property::kTargetMediaSizeName: media.id = Option::kCustomMediaSize; return kOk;
      case Property::kTargetMediaSizeId: return kOk;
      default: return XPSTicketInvalidName(job, child);
    }
  });
  if (Failed(status) || (media.targetWidth != 0 && media.targetHeight != 0)) return status;
  return XPSReportError(job, kInvalidValue, "%s Scale/TargetWidth/TargetHeight value(s) missing", option.name.c_str());
}

XPSErrorCode ReadAlignment(const XPSJob& job, const XPSTicketNode& feature, XPSTicketPage& page) {
  using enum XPSTicketOption;
  RETURN_IF_FAILED(XPSTicketExpectChild(job, &feature, Kind::kFeature));
  if (feature.feature() != XPSTicketFeature::kScaleOffsetAlignment) {
    return XPSReportError(job, kXmlStructure, "Feature %s found where only ScaleOffsetAlignment is allowed",
                          feature.name.c_str());
  }
  if (!feature.firstChild)
    return XPSReportError(job, kXmlStructure, "Missing Option below ScaleOffsetAlignment Feature");
  RETURN_IF_FAILED(XPSTicketExpectChild(job, feature.firstChild, Kind::kOption));
  return XPSTicketReadOption(
      job, *feature.firstChild,
      {kTopLeft, kTopCenter, kTopRight, kLeftCenter, kCenter, kRightCenter, kBottomLeft, kBottomCenter, kBottomRight},
      page.scaleOffsetAlignment);
}

}  // namespace

XPSErrorCode XPSTicketReadOutputColor(const XPSJob& job, const XPSTicketNode& option, XPSTicketPage& page) {
  // Drivers also make up names of their own, which leave the page as the enclosing level has it.
  const XPSErrorCode status =
      XPSTicketReadOption(job, option, {Option::kColor, Option::kGrayscale, Option::kMonochrome}, page.outputColor);
  return FirstFailure(status, option.ForEachChild([&](const XPSTicketNode& child) {
    if (child.kind != Kind::kScoredProperty) {
      return XPSReportError(job, kXmlStructure, "PageOutputColor Options allow only ScoredProperty values");
    }
    switch (child.property()) {
      case Property::kDeviceBitsPerPixel: return ReadBitsPerPixel(job, child, page.deviceBitsPerPixel);
      case Property::kDriverBitsPerPixel: return ReadBitsPerPixel(job, child, page.driverBitsPerPixel);
      default: return XPSReportError(job, kXmlStructure, "Invalid element within PageOutputColor");
    }
  }));
}

XPSErrorCode XPSTicketReadResolution(const XPSJob& job, const XPSTicketNode& option, XPSTicketPage& page) {
  using enum XPSTicketValue;
  bool hasNumbers = false;
  RETURN_IF_FAILED(option.ForEachChild([&](const XPSTicketNode& child) {
    if (child.kind != Kind::kScoredProperty) {
      return XPSReportError(job, kXmlStructure, "PageResolution Feature Option allows only ScoredProperty values");
    }
    switch (child.property()) {
      case Property::kQualitativeResolution:
        return XPSTicketReadKeyword(job, child, {kDefault, kDraft, kHigh, kNormal, kOther}, page.qualitativeResolution);
      case Property::kResolutionX: hasNumbers = true; return ReadDotsPerInch(job, child, page.resolutionX);
      case Property::kResolutionY: hasNumbers = true; return ReadDotsPerInch(job, child, page.resolutionY);
      default: return XPSReportError(job, kXmlStructure, "Invalid element within PageResolution");
    }
  }));
  return hasNumbers ? kOk : XPSOEMPageResolution(job, page);
}

XPSErrorCode XPSTicketReadScaling(const XPSJob& job, const XPSTicketNode& feature, XPSTicketPage& page) {
  if (!feature.firstChild) {
    XPSReportWarning(job, "Ignoring empty PageScaling Feature");
    return kOk;
  }
  const XPSTicketNode* option = feature.firstChild;
  const XPSTicketNode* alignment = option->next;
  if (option->kind == Kind::kFeature) std::swap(option, alignment);
  if (!option || option->kind != Kind::kOption) {
    return XPSReportError(job, kXmlStructure, "PageScaling Feature contains invalid element");
  }

  page.scaling = option->option();
  switch (page.scaling) {
    case Option::kCustom:
    case Option::kCustomSquare: return ReadCustomScaling(job, *option, page);
    case Option::kFitApplicationBleedSizeToPageImageableSize:
    case Option::kFitApplicationContentSizeToPageImageableSize:
    case Option::kFitApplicationMediaSizeToPageImageableSize:
    case Option::kFitApplicationMediaSizeToPageMediaSize:
    case Option::kFitToPage: {
      // The standard options never have a target, and their alignment counts all the same.
      const XPSErrorCode status = ReadFitTarget(job, *option, page.media);
      return alignment ? FirstFailure(status, ReadAlignment(job, *alignment, page)) : status;
    }
    default: return kOk;
  }
}

}  // namespace inkcount
