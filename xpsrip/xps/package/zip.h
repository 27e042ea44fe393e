// The package as a stream of ZIP entries. It is read front to back from the local headers alone, because a print
// stream cannot be sought and its central directory comes last.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpsrip/xps/core/host_stream.h"
#include "xpsrip/xps/package/part.h"
#include "xpsrip/xps/package/zip_part.h"

namespace inkcount {

class XPSInputZip final : public RefCounted {
 public:
  XPSInputZip(PMPool& pool, Ref<XPSHostStream> stream, XPSErrorLog& log)
      : pool_(pool), stream_(std::move(stream)), log_(log) {}
  // Leaves the host stream behind the package's end.
  ~XPSInputZip() override;

  // The next entry in file order. kNotFound at the end of the package, kBadContainer where no entry begins, kIoError
  // when the bytes run out. After kBadContainer or kOutOfMemory the package counts as ended.
  XPSErrorCode NextPart(Ref<XPSInputPart>& part);

  XPSErrorLog& log() const { return log_; }

 private:
  enum class State { kBeforeFirstEntry, kReading, kFinished };
  struct LocalHeader;

  XPSErrorCode ReadHeader(LocalHeader& header);
  XPSErrorCode ReadEntry(LocalHeader header, Ref<XPSInputPart>& part);
  XPSErrorCode ReadSizedData(uint32_t size, PoolVector<uint8_t>& data);
  XPSErrorCode ReadDescribedData(LocalHeader& header, PoolVector<uint8_t>& data);
  XPSErrorCode SkipDirectory();

  PMPool& pool_;
  Ref<XPSHostStream> stream_;
  XPSErrorLog& log_;
  Ref<XPSZipInflater> inflater_;  // For the deflated entries, all of them.
  State state_ = State::kBeforeFirstEntry;
};

}  // namespace inkcount
