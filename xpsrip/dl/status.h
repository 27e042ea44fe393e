// The results of the display list's operations.
#pragma once

#include <cstdint>

#include "xpsrip/base/status.h"

namespace inkcount {

enum class [[nodiscard]] DLStatus : int32_t;
enum class DLStatus : int32_t {
  kOk = 0,
  kContinue = 1,  // Success as far as a replay is concerned.
  kOutOfMemory = 3,
  kProducerFailed = 5,  // The producer of a mask or of an image plane failed.
  kNothingDone = 7,
  kNoRaster = 8,       // The target holds no pixels to copy out.
  kAllZero = 9,        // Every byte asked for is 0; nothing was written.
  kAllOnes = 10,       // Every byte asked for is 0xFF; nothing was written.
  kListFull = 11,      // The element was recorded, and the list is now above its limit.
  kPartialAlpha = 12,  // Some alpha value lies strictly between 0 and 255.
  kPixmapMismatch = 12,
  kBadArgument = 13,  // Also the answer to a query that the target does not know.
  kRefusedForCell = 15,
  kFatal = 16,
  kGroupsOpen = 17,
  kClipNotChild = 18,
  kNoScreens = 20,
  kNotImplemented = 28,
  kClipStackEmpty = 29,
  kEmptyClip = 29,
  kUnchanged = 30,

  // Colour conversion gives some of the same numbers meanings of its own.
  kBadPixelRun = 18,  // No pixels, or spaces whose component counts do not fit.
  kMissingColorSpace = 19,
  kConversionFailed = 20,
  kComponentMismatch = 21,
};

}  // namespace inkcount
