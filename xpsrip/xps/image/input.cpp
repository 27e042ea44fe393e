// Moving about in an image part.
#include "xpsrip/xps/image/input.h"

#include <algorithm>

namespace inkcount {

// Restarts, copies from memory or skips through the bytes of a part; position_ counts only once
// inflated bytes have taken the stream's place.
XPSErrorCode XPSImageInput::Rewind() {
  position_ = 0;
  if (inflated_) return XPSErrorCode::kOk;
  stream_.reset();
  return part_->Open(stream_);
}

XPSErrorCode XPSImageInput::ReadInflated(MutableBytes buffer, size_t& count) {
  const Bytes rest = inflated_->bytes.span().subspan(position_);
  count = std::min(buffer.size(), rest.size());
  std::copy_n(rest.data(), count, buffer.data());
  position_ += count;
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSImageInput::Skip(size_t wanted, size_t& count) {
  uint8_t scratch[4096];
  for (count = 0; count < wanted;) {
    size_t piece = 0;
    RETURN_IF_FAILED(Read({scratch, std::min(sizeof scratch, wanted - count)}, piece));
    // Read reports the end as success with no bytes, so without this the loop would never finish.
    if (piece == 0) break;
    count += piece;
  }
  return XPSErrorCode::kOk;
}

}  // namespace inkcount
