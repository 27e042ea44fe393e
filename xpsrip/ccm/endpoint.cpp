#include "xpsrip/ccm/endpoint.h"

#include <cmath>

#include "xpsrip/ccm/icc/pcs.h"

namespace inkcount {
namespace {

using enum RMEndpoint::Kind;

constexpr ICCTriple kD50 = {0.9642f, 1.0f, 0.8249f};
constexpr ICCMatrix kRGBToXYZ = {0.4361f, 0.3851f, 0.1430f,  //
                                 0.2225f, 0.7169f, 0.0606f,  //
                                 0.0139f, 0.0971f, 0.7139f};
constexpr ICCMatrix kXYZToRGB = {3.13362f,  -1.61687f, -0.49044f,  //
                                 -0.97865f, 1.91608f,  0.03338f,   //
                                 0.0721f,   -0.2291f,  1.4058f};

float Encode(float v) {
  return ClampUnit(static_cast<float>(v > 0.00304 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v));
}
float Decode(float v) { return static_cast<float>(v > 0.03928 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92); }
float FastDecode(float v) {
  return static_cast<float>(v >= 0.0392 ? std::pow((255.0 * v + 14.025) * 0.0037, 2.4) : v / 12.92);
}

ICCTriple Each(float (*function)(float), const ICCTriple& v) {
  return {function(v[0]), function(v[1]), function(v[2])};
}

bool IsRGB(const RMEndpoint& endpoint) { return endpoint.kind == kSRGB || endpoint.kind == kScRGB; }
bool ConnectsInXYZ(const RMEndpoint& endpoint) { return endpoint.transform->connectionSpace() == ICCSpace::kXYZ; }

bool HasRoute(const RMEndpoint& input, const RMEndpoint& output) {
  if (input.kind == kLab || output.kind == kLinearGray) return false;
  if (input.kind == output.kind) return input.kind == kProfile;
  return input.kind != kLinearGray || output.kind != kLab;
}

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
    default: return Each(ClampUnit, ICCMatrixApply(kXYZToRGB, ToXYZ(input, values)));
  }
}

void BetweenProfiles(const RMEndpoint& input, const RMEndpoint& output, ICCValues& values) {
  input.transform->ICCTransformEval(values);
  if (ConnectsInXYZ(input) != ConnectsInXYZ(output)) {
    const auto convert = ConnectsInXYZ(input) ? ICCLabFromXYZ : ICCXYZFromLab;
    SetFirstThree(values, convert(FirstThree(values), kICCIlluminant));
  }
  output.transform->ICCTransformEval(values);
}

}  // namespace

int RMEndpoint::channels() const {
  if (kind != kProfile) return kind == kLinearGray ? 1 : 3;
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
  } else {
    const ICCTriple xyz = ToXYZ(input, values);
    SetFirstThree(values, output.kind == kProfile && ConnectsInXYZ(output) ? xyz : ICCLabFromXYZ(xyz, kD50));
    if (output.kind == kProfile) output.transform->ICCTransformEval(values);
  }
  return RMStatus::kOk;
}

}  // namespace inkcount
