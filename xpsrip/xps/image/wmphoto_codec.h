// The part of JPEG XR decoding that runs in a process of its own, because jxrlib crashes on corrupt data, and what it
// sends back: an XPSWMPhotoHeader, then bands of rows from the top, each behind an XPSErrorCode. It stops after the
// first code that is a failure.
#pragma once

#include <cstdint>

#include "platform/isolated_task.h"
#include "xpsrip/xps/core/error.h"
#include "xpsrip/xps/image/wmphoto_pixels.h"

namespace inkcount {

// The last band may have fewer.
inline constexpr uint32_t kXPSWMPhotoBandRows = 16;

struct XPSWMPhotoHeader {
  XPSErrorCode status;
  uint32_t width;  // after the image's orientation has been applied, as it is to the rows
  uint32_t height;
  float dpiX;
  float dpiY;
  uint32_t profileOffset;
  uint32_t profileSize;
  XPSWMPhotoLayout layout;
  uint8_t nChannel;  // The channels mean nothing without a profile.
};

// An IsolatedTask::Body whose argument is an open XPSWMPhotoWindow.
void XPSWMPhotoDecode(void* part, const IsolatedOutput& output);

}  // namespace inkcount
