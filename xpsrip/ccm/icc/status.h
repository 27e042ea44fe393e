// Why a profile was refused. The colour layer reports all of these as one result, except for the lack of memory.
#pragma once

#include <cstdint>

#include "xpsrip/base/status.h"

namespace inkcount {

enum class [[nodiscard]] ICCStatus : int32_t;
enum class ICCStatus : int32_t {
  kOk = 0,
  kMissingData = -1,
  kBadLutHeader = -2,
  kBadTagType = -3,
  kWrongConnectionSpace = -5,
  kNoWriter = -6,
  kUnsupportedProfile = -7,  // by its class, or because a required tag is missing
  kClassNotAllowed = -9,
  kBadTagCount = -10,
  kOutOfMemory = -11,
  kWrongDirection = -12,
  kMissingTable = -13,  // also a table of the wrong shape
  kReservedNotZero = -14,
  kReadFailed = -16,  // also anything that reaches beyond its tag or beyond the profile
  kBadDimensions = -18,
  kBadXYZ = -19,
  kBadCurve = -20,
  kBadWhitePoint = -21,
  kMisalignedCurves = -23,
  kBadIntent = -27,
};

}  // namespace inkcount
