// Random access to a JPEG XR part, whose stream only goes forward. The part is held whole; where memory is too short
// for that, a window slides over it, and moving the window means reading the part again up to that point.
#pragma once

#include <cstddef>

#include "xpsrip/pm/buffer.h"
#include "xpsrip/xps/image/input.h"

namespace inkcount {

class XPSWMPhotoWindow {
 public:
  static constexpr size_t kReducedWindowBytes = 0xF5000;

  explicit XPSWMPhotoWindow(XPSImageInput& input) : input_(input) {}

  // Finds the part's size, if need be by reading it through, and fills the window.
  XPSErrorCode Open();

  size_t size() const { return size_; }

  // What lies beyond the end of the part reads as zeros, since the codec fetches whole packets ahead of its need.
  XPSErrorCode ReadAt(size_t position, MutableBytes out);

 private:
  XPSErrorCode CountBytes();
  XPSErrorCode MoveWindow(size_t position);

  XPSImageInput& input_;
  size_t size_ = 0;
  PoolBuffer<uint8_t> window_;
  size_t windowStart_ = 0;
  size_t windowEnd_ = 0;
};

}  // namespace inkcount
