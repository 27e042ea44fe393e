// The status of every graphics-engine call.
#pragma once

#include <cstdint>

#include "xpsrip/base/status.h"
#include "xpsrip/dl/status.h"

namespace inkcount {

enum class [[nodiscard]] PDIError : int32_t;
enum class PDIError : int32_t {
  kOk = 0,
  kDeviceRefused = 1,    // the host refused the device, or the page could not be finished
  kBadDimensions = 2,    // also: a glyph outline was stroked
  kNoCurrentPoint = 3,   // also: no device, or no visible clip to take the box of
  kOutOfRange = 6,       // a coordinate is not finite
  kUndefinedResult = 7,  // the matrix is singular
  kBadFillRule = 8,
  kBadArgument = 9,
  kOutOfMemory = 10,  // also: an internal limit was reached
  kDeviceFailure = 11,
  kNothingToPaint = 13,  // also: a null argument
  kBrushOutOfMemory = 14,
  kBrushCallbackFailed = 15,
  kTransparencyDisabled = 17,
  kNoScreens = 20,
};

// The status of an operation that can only fail for lack of memory.
constexpr PDIError PDIMemoryStatus(bool succeeded) { return succeeded ? PDIError::kOk : PDIError::kOutOfMemory; }

// What a drawing target's answer means to the engine. A full list has still recorded the element.
constexpr PDIError PDIMapTargetStatus(DLStatus status) {
  if (status == DLStatus::kOk || status == DLStatus::kListFull) return PDIError::kOk;
  return status == DLStatus::kOutOfMemory ? PDIError::kOutOfMemory : PDIError::kDeviceFailure;
}

}  // namespace inkcount
