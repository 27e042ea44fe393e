// PageMediaSize and PageMediaType.
#include <algorithm>
#include <limits>

#include "xpsrip/xps/core/number.h"
#include "xpsrip/xps/ticket/features.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using Kind = XPSTicketNodeKind;
using Option = XPSTicketOption;
using Parameter = XPSTicketParameter;
using Property = XPSTicketProperty;

bool IsGiven(uint32_t side) { return side != 0 && side != XPSTicketMedia::kNotGiven; }
bool IsNamedSize(Option option) { return option >= Option::kISOA0 && option <= Option::kNorthAmericaMonarchEnvelope; }

XPSErrorCode ReadLength(const XPSJob& job, const XPSTicketNode& property, Parameter parameter, uint32_t& field) {
  std::optional<uint32_t> length;
  RETURN_IF_FAILED(XPSTicketReadUnsigned(job, property, parameter, length));
  field = length.value_or(field);
  return kOk;
}

// `side` holds what a ParameterInit has given, `value` what the Option itself says.
XPSErrorCode SettleSide(const XPSJob& job, const char* name, const char* undefinedMessage, bool custom,
                        std::optional<uint32_t> value, uint32_t& side) {
  if (!value) {
    if (IsGiven(side)) return kOk;
    if (custom) return XPSReportError(job, kUndefined, "%s", undefinedMessage);
    side = 0;
    return kOk;
  }
  XPSErrorCode status = kOk;
  if (IsGiven(side)) {
    status = XPSReportError(job, kUndefined, "%s is defined by both Value and ParameterInit; Value will be used", name);
  }
  side = *value;
  if (side >= kXPSSmallestMediaSide) return status;
  side = 0;
  return XPSReportError(job, kInvalidValue, "Ignoring %s less than one centimeter (%u microns)", name, *value);
}

XPSErrorCode ReadSize(const XPSJob& job, const XPSTicketNode& option, XPSTicketMedia& media) {
  std::optional<uint32_t> width;
  std::optional<uint32_t> height;
  XPSErrorCode status = option.ForEachChild([&](const XPSTicketNode& child) {
    switch (child.scoredProperty()) {
      case Property::kMediaSizeWidth:
        return XPSTicketReadUnsigned(job, child, Parameter::kPageMediaSizeMediaSizeWidth, width);
      case Property::kMediaSizeHeight:
        return XPSTicketReadUnsigned(job, child, Parameter::kPageMediaSizeMediaSizeHeight, height);
      case Property::kXOffset: return ReadLength(job, child, Parameter::kPageMediaSizeXOffset, media.marginX);
      case Property::kYOffset: return ReadLength(job, child, Parameter::kPageMediaSizeYOffset, media.marginY);
      default: return XPSTicketInvalidName(job, child);
    }
  });
  const bool custom = media.id == Option::kCustomMediaSize;
  status = FirstFailure(
      status, SettleSide(job, "MediaSizeWidth", "Custom MediaSizeWidth not defined by Value nor by ParameterInit",
                         custom, width, media.width));
  status = FirstFailure(
      status, SettleSide(job, "MediaSizeHeight", "Custom MediaSizeHeight is not defined by Value or ParameterInit",
                         custom, height, media.height));
  if (custom && (media.width == 0 || media.height == 0)) media.id = Option::kUnset;
  return status;
}

// Only reports, under the code of an earlier failure if there was one.
void CheckPostScriptSide(const XPSJob& job, XPSErrorCode status, const char* name, uint32_t side, uint32_t offset) {
  constexpr uint32_t kMillimetre = 1000;
  if (side < kMillimetre) {
    XPSNoteError(job, status, "PSCustom %s %u is less than 1 millimeter", name, side);
  }
  if (offset > side) {
    XPSNoteError(job, status, "PSCustom %sOffset %u larger than %s", name, offset, name);
  }
}

uint32_t Imageable(uint32_t side, uint32_t offset) {
  return IsGiven(side) ? SaturateCast<uint32_t>(int64_t{side} - 2 * int64_t{offset}) : 0;
}

XPSErrorCode ReadPostScriptSize(const XPSJob& job, const XPSTicketNode& option, XPSTicketMedia& media) {
  const XPSErrorCode status = option.ForEachChild([&](const XPSTicketNode& child) {
    switch (child.scoredProperty()) {
      case Property::kPSWidth: return ReadLength(job, child, Parameter::kPageMediaSizePSWidth, media.width);
      case Property::kPSHeight: return ReadLength(job, child, Parameter::kPageMediaSizePSHeight, media.height);
      case Property::kPSWidthOffset:
        return ReadLength(job, child, Parameter::kPageMediaSizePSWidthOffset, media.imageableOriginX);
      case Property::kPSHeightOffset:
        return ReadLength(job, child, Parameter::kPageMediaSizePSHeightOffset, media.imageableOriginY);
      case Property::kPSOrientation: {
        std::optional<int32_t> quarterTurns;
        RETURN_IF_FAILED(XPSTicketExpectParameterRef(job, child, Parameter::kPageMediaSizePSOrientation, quarterTurns));
        if (quarterTurns) media.psOrientation = *quarterTurns == 1 || *quarterTurns == 3;
        return kOk;
      }
      default: return XPSTicketInvalidName(job, child);
    }
  });
  CheckPostScriptSide(job, status, "PSWidth", media.width, media.imageableOriginX);
  CheckPostScriptSide(job, status, "PSHeight", media.height, media.imageableOriginY);
  RETURN_IF_FAILED(status);
  media.imageableWidth = Imageable(media.width, media.imageableOriginX);
  media.imageableHeight = Imageable(media.height, media.imageableOriginY);
  return kOk;
}

// A target size from an earlier PageScaling wins over the media size.
void ApplyTarget(uint32_t target, uint32_t& side, uint32_t& saved, uint32_t& margin) {
  if (target == 0 || target == side) return;
  if (margin == 0) margin = XPSTicketMedia::kDefaultMargin;
  saved = std::exchange(side, target);
}

XPSErrorCode ReadMediaTypeProperty(const XPSJob& job, const XPSTicketNode& property, XPSTicketMediaType& type) {
  using enum XPSTicketValue;
  switch (property.kind == Kind::kFeature ? Property::kUnknown : property.property()) {
    case Property::kBackCoating:
    case Property::kFrontCoating:
      return XPSTicketReadKeyword(job, property, {kGlossy, kHighGloss, kMatte, kNone, kSatin, kSemiGloss},
                                  type.coating);
    case Property::kMaterial:
      return XPSTicketReadKeyword(
          job, property, {kAluminum, kDisplay, kDryFilm, kPaper, kPolyester, kTransparency, kWetFilm}, type.material);
    case Property::kPrePrinted:
      return XPSTicketReadKeyword(job, property, {kLetterhead, kNone, kPrePrinted}, type.prePrinted);
    case Property::kPrePunched: return XPSTicketReadKeyword(job, property, {kNone, kPrePunched}, type.prePunched);
    case Property::kRecycled: return XPSTicketReadKeyword(job, property, {kNone, kStandard}, type.recycled);
    case Property::kWeight: {
      RETURN_IF_FAILED(XPSTicketExpectValue(job, property, XPSTicketValueType::kInteger));
      constexpr double kHeaviest = std::numeric_limits<float>::max();
      std::string_view text = property.text();
      const std::optional<double> weight = XPSScanNumber(text);
      if (!weight) {
        return XPSReportError(job, kInvalidValue, "Invalid PageMediaType Weight value: \"%s\"", property.text());
      }
      type.weight = static_cast<float>(std::clamp(*weight, -kHeaviest, kHeaviest));
      return kOk;
    }
    default: return XPSTicketInvalidName(job, property);
  }
}

}  // namespace

XPSErrorCode XPSTicketReadMediaSize(const XPSJob& job, const XPSTicketNode& option, XPSTicketMedia& media) {
  const bool postScript = option.option() == Option::kPSCustomMediaSize;
  const bool known = postScript || IsNamedSize(option.option());
  // A size of unknown name is as good as a custom one.
  XPSErrorCode status = known ? kOk : XPSTicketInvalidName(job, option);
  media.id = known ? option.option() : Option::kCustomMediaSize;
  status = FirstFailure(status, postScript ? ReadPostScriptSize(job, option, media) : ReadSize(job, option, media));
  ApplyTarget(media.targetWidth, media.width, media.savedWidth, media.marginX);
  ApplyTarget(media.targetHeight, media.height, media.savedHeight, media.marginY);
  return status;
}

XPSErrorCode XPSTicketReadMediaType(const XPSJob& job, const XPSTicketNode& option, XPSTicketMediaType& type) {
  using enum XPSTicketOption;
  // clang-format off
  RETURN_IF_FAILED(XPSTicketReadOption(job, option, {
      kArchival, kAutoSelect, kBackPrintFilm, kBond, kCardStock, kContinuous, kEnvelopePlain, kEnvelopeWindow, kFabric,
      kHighResolution, kLabel, kMultiLayerForm, kMultiPartForm, kNone, kPhotographic, kPhotographicFilm,
      kPhotographicGlossy, kPhotographicHighGloss, kPhotographicMatte, kPhotographicSatin, kPhotographicSemiGloss,
      kPlain, kScreen, kScreenPaged, kStationery, kTabStockFull, kTabStockPreCut, kTransparency, kTShirtTransfer},
      type.id));
  // clang-format on
  return option.ForEachChild([&](const XPSTicketNode& child) { return ReadMediaTypeProperty(job, child, type); });
}

}  // namespace inkcount
