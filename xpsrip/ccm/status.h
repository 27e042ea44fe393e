// The result of every colour-layer operation.
#pragma once

#include <cstdint>

#include "xpsrip/base/status.h"

namespace inkcount {

enum class [[nodiscard]] RMStatus : int32_t;
enum class RMStatus : int32_t {
  kOutOfMemory = -1,
  kOk = 0,
  kNothingToWorkWith = 1,  // no host to ask for a host-supplied kind, or an empty profile source
  kBadArgument = 2,
  kComponentMismatch = 3,
  kBrokenRing = 4,
  kAlreadyPresent = 5,
  kSpaceNotFound = 6,  // no colour space carries the registered id
  kInconsistent = 7,   // a conversion or a device lacks one of its objects
  kMissingResource = 8,
  kUnknownAttribute = 9,
  kNoDefaultModule = 10,
  kUnsupportedPixels = 11,
  kModuleRefused = 12,
  kWrongEngine = 13,
  kNoRoute = 14,  // also an invalid rendering intent
  kInvalidProfile = 15,
  kNoRenderingRecord = 17,
  kUnsupported = 19,
  kNoModule = 20,
  kNothingBuilt = 21,
};

}  // namespace inkcount
