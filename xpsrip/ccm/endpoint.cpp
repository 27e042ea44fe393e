/*
 * Evaluates one colour between two endpoints, in place. RMEvalTransform rejects pairs without a
 * route and then chooses by the output: linear RGB for the RGB formulas, the connection space for
 * profiles, Lab for the rest. RMSeparableToXYZ, RMCurveToXYZ and RMEvalFromXYZ offer the way into
 * a profile in separate steps, and must keep to the same arithmetic as the whole.
 */
#include "xpsrip/ccm/endpoint.h"

#include <cmath>
#include <span>
#include <variant>

#include "xpsrip/ccm/icc/pcs.h"

namespace inkcount {
namespace {

using enum RMEndpoint::Kind;

constexpr ICCTriple kD50 = {0.9642f, 1.0f, 0.8249f};
// Each row sums to the matching component of kD50, as 0.4361 + 0.3851 + 0.1430 = 0.9642, so RGB
// white lands on that white. Changing one constant means changing the other.
constexpr ICCMatrix kRGBToXYZ = {0.4361f, 0.3851f, 0.1430f,  //
                                 0.2225f, 0.7169f, 0.0606f,  //
                                 0.0139f, 0.0971f, 0.7139f};
// The inverse of kRGBToXYZ up to rounding: kD50 comes back as 1 in each channel.
constexpr ICCMatrix kXYZToRGB = {3.13362f,  -1.61687f, -0.49044f,  //
                                 -0.97865f, 1.91608f,  0.03338f,   //
                                 0.0721f,   -0.2291f,  1.4058f};

// Linear light to sRGB: 0.5 gives about 0.735. Negative values take the linear branch and are
// clamped afterwards, so std::pow never sees them.
float Encode(float v) {
  return ClampUnit(static_cast<float>(v > 0.00304 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v));
}
float Decode(float v) { return static_cast<float>(v > 0.03928 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92); }
// Not interchangeable with Decode: the factor 0.0037 is a rounded 1 / 269.025, so an input of 1
// gives about 0.989 where Decode gives 1.
float FastDecode(float v) {
  return static_cast<float>(v >= 0.0392 ? std::pow((255.0 * v + 14.025) * 0.0037, 2.4) : v / 12.92);
}

ICCTriple Each(float (*function)(float), const ICCTriple& v) {
  return {function(v[0]), function(v[1]), function(v[2])};
}

bool IsRGB(const RMEndpoint& endpoint) { return endpoint.kind == kSRGB || endpoint.kind == kScRGB; }
bool ConnectsInXYZ(const RMEndpoint& endpoint) { return endpoint.transform->connectionSpace() == ICCSpace::kXYZ; }

// Has to be asked before any evaluation, because the default branches below use `transform`, which
// is null for Lab.
bool HasRoute(const RMEndpoint& input, const RMEndpoint& output) {
  if (input.kind == kLab || output.kind == kLinearGray) return false;
  // Two profiles may differ although their kind is the same; two equal formulas leave nothing to
  // convert.
  if (input.kind == output.kind) return input.kind == kProfile;
  return input.kind != kLinearGray || output.kind != kLab;
}

// A profile's transform overwrites `values` on the way; the formulas only read them.
ICCTriple ToXYZ(const RMEndpoint& input, ICCValues& values) {
  switch (input.kind) {
    case kLinearGray: return {kD50[0] * values[0], values[0], kD50[2] * values[0]};
    case kSRGB: return ICCMatrixApply(kRGBToXYZ, Each(Decode, FirstThree(values)));
    case kScRGB: return ICCMatrixApply(kRGBToXYZ, FirstThree(values));
    default:
      input.transform->ICCTransformEval(values);
      return ConnectsInXYZ(input) ? FirstThree(values) : ICCXYZFromLab(FirstThree(values), kD50);
  }
}

// Between the formulas, which share their primaries, XYZ is a detour.
ICCTriple ToLinearRGB(const RMEndpoint& input, ICCValues& values) {
  switch (input.kind) {
    case kLinearGray: return {values[0], values[0], values[0]};
    case kSRGB: return Each(FastDecode, FirstThree(values));
    case kScRGB: return FirstThree(values);
    // Clamped for a profile even when the output is scRGB, so colours outside the RGB gamut lose
    // their excess here.
    default: return Each(ClampUnit, ICCMatrixApply(kXYZToRGB, ToXYZ(input, values)));
  }
}

// The white that Lab is taken against on the way from an input's XYZ into an output profile.
const ICCTriple& LabWhite(const RMEndpoint& input) { return input.kind == kProfile ? kICCIlluminant : kD50; }

void IntoProfile(const RMEndpoint& input, const RMEndpoint& output, const ICCTriple& xyz, ICCValues& values) {
  SetFirstThree(values, ConnectsInXYZ(output) ? xyz : ICCLabFromXYZ(xyz, LabWhite(input)));
  output.transform->ICCTransformEval(values);
}

// Profiles that both connect in Lab, or both in XYZ, pass the values on unchanged. Mixed pairs
// convert against kICCIlluminant in both directions, unlike ToXYZ, which takes Lab against kD50.
void BetweenProfiles(const RMEndpoint& input, const RMEndpoint& output, ICCValues& values) {
  input.transform->ICCTransformEval(values);
  if (ConnectsInXYZ(input)) return IntoProfile(input, output, FirstThree(values), values);
  if (ConnectsInXYZ(output)) SetFirstThree(values, ICCXYZFromLab(FirstThree(values), kICCIlluminant));
  output.transform->ICCTransformEval(values);
}

}  // namespace

int RMEndpoint::channels() const {
  if (kind != kProfile) return kind == kLinearGray ? 1 : 3;
  // The device side of the transform: what goes into it for an input, what comes out of it for an
  // output.
  return transform->direction() == ICCDirection::kToPCS ? transform->inChannels() : transform->outChannels();
}

RMStatus RMEndpointFromId(RMColorSpaceId id, RMEndpoint& endpoint) {
  switch (id) {
    case RMColorSpaceId::kLinearGray: endpoint = {kLinearGray}; break;
    case RMColorSpaceId::kSRGB: endpoint = {kSRGB}; break;
    case RMColorSpaceId::kScRGB: endpoint = {kScRGB}; break;
    case RMColorSpaceId::kLab: endpoint = {kLab}; break;
    default: return RMStatus::kNoRoute;
  }
  return RMStatus::kOk;
}

RMStatus RMEvalTransform(const RMEndpoint& input, const RMEndpoint& output, ICCValues& values) {
  if (!HasRoute(input, output)) return RMStatus::kBadArgument;
  if (IsRGB(output)) {
    const ICCTriple linear = ToLinearRGB(input, values);
    SetFirstThree(values, output.kind == kSRGB ? Each(Encode, linear) : linear);
  } else if (input.kind == kProfile && output.kind == kProfile) {
    BetweenProfiles(input, output, values);
  } else if (output.kind == kProfile) {
    IntoProfile(input, output, ToXYZ(input, values), values);
  } else {
    // HasRoute has already refused linear gray as an output, so only Lab is left.
    SetFirstThree(values, ICCLabFromXYZ(ToXYZ(input, values), kD50));
  }
  return RMStatus::kOk;
}

// Writes `matrix` only when it returns true.
bool RMSeparableToXYZ(const RMEndpoint& input, ICCMatrix& matrix) {
  switch (input.kind) {
    case kSRGB:
    case kScRGB: matrix = kRGBToXYZ; return true;
    case kProfile: break;
    default: return false;
  }
  if (!ConnectsInXYZ(input) || input.transform->inChannels() != 3) return false;
  // The stages that a profile of curves and colorants builds, either of which may have been dropped as doing nothing.
  std::span<const ICCStage> stages = input.transform->stages();
  const auto* curves = stages.empty() ? nullptr : std::get_if<ICCCurveStage>(&stages.front());
  if (curves && (curves->inverse || curves->count != 3)) return false;
  if (curves) stages = stages.subspan(1);
  const auto* product = stages.empty() ? nullptr : std::get_if<ICCMatrixStage>(&stages.front());
  // The caller gets the matrix alone, so an offset would be lost.
  if (product && product->offset != ICCTriple{}) return false;
  // Nothing may follow the matrix. Curves and a matrix leave one stage here and pass; one more
  // curve stage leaves two and fails. No stages at all give the identity.
  if (stages.size() != (product ? 1 : 0)) return false;
  matrix = product ? product->matrix : kICCIdentity;
  return true;
}

// For a profile this is valid only after RMSeparableToXYZ has accepted it, since the kind and
// number of curves are not checked again. sRGB uses Decode, as ToXYZ does, so that both ways
// agree.
float RMCurveToXYZ(const RMEndpoint& input, int channel, float value) {
  switch (input.kind) {
    case kSRGB: return Decode(value);
    case kScRGB: return value;
    default: {
      const std::span<const ICCStage> stages = input.transform->stages();
      const auto* curves = stages.empty() ? nullptr : std::get_if<ICCCurveStage>(&stages.front());
      return curves ? curves->curves[channel].Evaluate(value) : value;
    }
  }
}

RMStatus RMEvalFromXYZ(const RMEndpoint& input, const RMEndpoint& output, const ICCTriple& xyz, ICCValues& values) {
  if (output.kind != kProfile || input.kind == kLab || (input.kind == kProfile && !ConnectsInXYZ(input))) {
    return RMStatus::kBadArgument;
  }
  // `input` only selects the white for Lab from here on; its own transform is not run again.
  IntoProfile(input, output, xyz, values);
  return RMStatus::kOk;
}

}  // namespace inkcount
