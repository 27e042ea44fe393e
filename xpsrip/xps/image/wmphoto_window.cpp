// The window over a JPEG XR part.
#include "xpsrip/xps/image/wmphoto_window.h"

#include <algorithm>

namespace inkcount {

XPSErrorCode XPSWMPhotoWindow::Open() {
  size_ = input_.size();
  const bool sizeKnown = size_ != 0;
  // A size of 0 means that the input does not know it, so the part is read through once to count.
  if (!sizeKnown) RETURN_IF_FAILED(CountBytes());
  if (!window_.Allocate(input_.pool(), size_)) {
    // The smaller window is tried only for a part whose size was known beforehand and exceeds it;
    // otherwise the failure stands.
    if (!sizeKnown || size_ <= kReducedWindowBytes || !window_.Allocate(input_.pool(), kReducedWindowBytes)) {
      return XPSErrorCode::kOutOfMemory;
    }
    XPSNoteError(input_.log(), XPSErrorCode::kSpecial, "HDPhoto reduced input buffer processing...\n");
  }
  return MoveWindow(0);
}

XPSErrorCode XPSWMPhotoWindow::ReadAt(size_t position, MutableBytes out) {
  while (!out.empty() && position < size_) {
    if (position < windowStart_ || position >= windowEnd_) RETURN_IF_FAILED(MoveWindow(position));
    const size_t count = std::min(out.size(), windowEnd_ - position);
    std::copy_n(window_.data() + (position - windowStart_), count, out.data());
    out = out.subspan(count);
    position += count;
  }
  // The loop has cut off what it filled, so this covers just the bytes past the end: 16 bytes read
  // at 90 from a part of 100 get 10 bytes and 6 zeros.
  std::fill(out.begin(), out.end(), 0);
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSWMPhotoWindow::CountBytes() {
  RETURN_IF_FAILED(input_.Rewind());
  RETURN_IF_FAILED(input_.Skip(kSizeOverflow, size_));
  return size_ > 0 ? XPSErrorCode::kOk : XPSErrorCode::kIoError;
}

XPSErrorCode XPSWMPhotoWindow::MoveWindow(size_t position) {
  // Empties the window first, so that after a failure ReadAt does not take stale bytes for valid
  // ones. position must be below size_, or the subtraction that follows would wrap.
  windowStart_ = windowEnd_ = position;
  const size_t wanted = std::min(window_.size(), size_ - position);
  size_t count = 0;
  RETURN_IF_FAILED(input_.Rewind());
  RETURN_IF_FAILED(input_.Skip(position, count));
  RETURN_IF_FAILED(input_.Read(window_.span().first(wanted), count));
  if (count < wanted) return XPSErrorCode::kIoError;
  windowEnd_ += count;
  return XPSErrorCode::kOk;
}

}  // namespace inkcount
