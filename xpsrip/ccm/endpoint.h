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

// Whether the input reaches XYZ by a curve on each of three channels and then a matrix without offset, as the sRGB and
// scRGB formulas and the profiles of curves and colorants do; if so, gives the matrix. RMEvalTransform then computes
// XYZ as ICCMatrixApply(matrix, RMCurveToXYZ of each channel's value).
bool RMSeparableToXYZ(const RMEndpoint& input, ICCMatrix& matrix);
float RMCurveToXYZ(const RMEndpoint& input, int channel, float value);

// The rest of RMEvalTransform into a profile, once an input that reaches XYZ has reached `xyz`.
RMStatus RMEvalFromXYZ(const RMEndpoint& input, const RMEndpoint& output, const ICCTriple& xyz, ICCValues& values);

}  // namespace inkcount
