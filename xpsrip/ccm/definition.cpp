/*
 * Turns a profile or a formula into endpoints for a conversion. The content id is settled at
 * construction, Open checks a profile against it before handing it to the transform set, and
 * GetEndpoint then draws the transforms from that set; a formula needs no Open.
 */
#include "xpsrip/ccm/definition.h"

namespace inkcount {
namespace {

RMStatus FromICCStatus(ICCStatus status) {
  // Memory shortage stays distinguishable; every other failure is put down to the profile.
  if (status == ICCStatus::kOutOfMemory) return RMStatus::kOutOfMemory;
  return Failed(status) ? RMStatus::kInvalidProfile : RMStatus::kOk;
}

}  // namespace

RMStatus RMDefinition::Open(const RMProfileSource& source, ICCTransformSet::Reversal reversal) {
  ICCHeader header;
  RETURN_IF_FAILED(RMReadValidHeader(source, header));
  if (header.dataSpace != contentId_.dataSpace) return RMStatus::kInvalidProfile;  // a reader that changed its story
  return FromICCStatus(transforms_.ICCProfileOpen(source, header, reversal));
}

RMStatus RMDefinition::GetEndpoint(ICCDirection direction, RMIntent intent, RMEndpoint& endpoint) {
  if (contentId_.formula != RMColorSpaceId::kNone) return RMEndpointFromId(contentId_.formula, endpoint);
  endpoint.kind = RMEndpoint::Kind::kProfile;
  RETURN_IF_FAILED(FromICCStatus(transforms_.GetTransform(direction, RMIntentToICC(intent), endpoint.transform)));
  // A missing direction arrives as success with a null transform, and becomes kNoRoute here.
  return endpoint.transform ? RMStatus::kOk : RMStatus::kNoRoute;
}

RMStatus RMReadValidHeader(const RMProfileSource& source, ICCHeader& header) {
  const std::optional<ICCHeader> read = ICCHeaderRead(source);
  // Only the grade kInvalid is refused, and `header` is left untouched on failure.
  if (!read || ICCHeaderValidate(*read) == ICCHeaderQuality::kInvalid) return RMStatus::kInvalidProfile;
  header = *read;
  return RMStatus::kOk;
}

RMContentId RMFormulaContentId(RMColorSpaceId id) { return {.dataSpace = RMSpaceSignature(id), .formula = id}; }

RMStatus RMProfileContentId(const RMProfileSource& source, RMContentId& contentId) {
  ICCHeader header;
  RETURN_IF_FAILED(RMReadValidHeader(source, header));
  const std::optional<MD5Digest> profileId = ICCProfileID(source, header);
  if (!profileId) return RMStatus::kInvalidProfile;
  contentId = {*profileId, header.dataSpace};
  return RMStatus::kOk;
}

}  // namespace inkcount
