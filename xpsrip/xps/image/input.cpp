// Moving about in an image part.
#include "xpsrip/xps/image/input.h"

#include <algorithm>

namespace inkcount {

XPSErrorCode XPSImageInput::Rewind() {
  stream_.reset();
  return part_->Open(stream_);
}

XPSErrorCode XPSImageInput::Skip(size_t wanted, size_t& count) {
  uint8_t scratch[4096];
  for (count = 0; count < wanted;) {
    size_t piece = 0;
    RETURN_IF_FAILED(Read({scratch, std::min(sizeof scratch, wanted - count)}, piece));
    if (piece == 0) break;
    count += piece;
  }
  return XPSErrorCode::kOk;
}

}  // namespace inkcount
