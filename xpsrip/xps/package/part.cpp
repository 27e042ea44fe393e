// Copying reads, built on request and consume.
#include "xpsrip/xps/package/part.h"

#include <algorithm>

namespace inkcount {

XPSErrorCode XPSInputStream::Read(MutableBytes buffer, size_t& count) {
  count = 0;
  while (count < buffer.size()) {
    Rewind();
    Bytes bytes;
    const XPSErrorCode status = Request(bytes);
    // A failure that lies behind what the caller wants is for a later call to meet.
    if (bytes.empty()) return status;
    const size_t taken = std::min(bytes.size(), buffer.size() - count);
    std::copy_n(bytes.data(), taken, buffer.data() + count);
    count += taken;
    RETURN_IF_FAILED(Consume(taken));
  }
  Rewind();
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSInputPart::ReadAll(PoolVector<uint8_t>& bytes) {
  bytes.clear();
  Ref<XPSInputStream> stream;
  RETURN_IF_FAILED(Open(stream));
  const size_t claimed = Size();
  for (;;) {
    Bytes chunk;
    RETURN_IF_FAILED(stream->Request(chunk));
    if (chunk.empty()) return XPSErrorCode::kOk;
    const size_t needed = bytes.size() + chunk.size();
    // Heading for the claimed size in a few large steps leaves an honest part without slack.
    if (needed > bytes.capacity() && needed <= claimed && !bytes.Reserve(std::min(claimed, 4 * needed))) {
      return XPSErrorCode::kOutOfMemory;
    }
    if (!bytes.Append(chunk)) return XPSErrorCode::kOutOfMemory;
    RETURN_IF_FAILED(stream->Consume(chunk.size()));
  }
}

}  // namespace inkcount
