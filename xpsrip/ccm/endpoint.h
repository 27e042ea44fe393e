// The two ends of a conversion, and the evaluation of one colour between them.
#pragma once

#include "xpsrip/ccm/color_types.h"
#include "xpsrip/ccm/icc/transform.h"
#include "xpsrip/ccm/status.h"

namespace inkcount {

struct RMEndpoint {
  enum class Kind { kLinearGray, kSRGB, kScRGB, kProfile, kLab };

  int channels() const;

  Kind kind = Kind::kProfile;
  const ICCTransform* transform = nullptr;  // of a profile: into the connection space for an input, else out of it
};

// kNoRoute for a space that no formula defines.
RMStatus RMEndpointFromId(RMColorSpaceId id, RMEndpoint& endpoint);

// Converts `values` in place. Nothing converts out of Lab, into linear gray, from linear gray to Lab or from a formula
// to itself: those give kBadArgument and leave the values alone.
RMStatus RMEvalTransform(const RMEndpoint& input, const RMEndpoint& output, ICCValues& values);

}  // namespace inkcount
