// The content behind a colour space, which the spaces of all intents share: an opened profile or a closed formula.
#pragma once

#include "xpsrip/ccm/color_types.h"
#include "xpsrip/ccm/endpoint.h"
#include "xpsrip/ccm/icc/header.h"
#include "xpsrip/ccm/icc/profile_source.h"
#include "xpsrip/ccm/icc/transform_set.h"
#include "xpsrip/ccm/link.h"
#include "xpsrip/ccm/status.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

class RMDefinition : public RefCounted {
 public:
  // Complete for a formula; a profile has yet to be opened.
  RMDefinition(PMPool& pool, const RMContentId& contentId) : contentId_(contentId), transforms_(pool) {}

  RMStatus Open(const RMProfileSource& source, ICCTransformSet::Reversal reversal);

  const RMContentId& contentId() const { return contentId_; }
  RMLinkCache& links() { return links_; }

  // This definition as the input (kToPCS) or the output of a conversion; kNoRoute when the profile is one-way.
  RMStatus GetEndpoint(ICCDirection direction, RMIntent intent, RMEndpoint& endpoint);

 private:
  RMContentId contentId_;
  ICCTransformSet transforms_;
  RMLinkCache links_;
};

// The header of a profile that is good enough to be opened, or kInvalidProfile.
RMStatus RMReadValidHeader(const RMProfileSource& source, ICCHeader& header);

RMContentId RMFormulaContentId(RMColorSpaceId id);
RMStatus RMProfileContentId(const RMProfileSource& source, RMContentId& contentId);

}  // namespace inkcount
