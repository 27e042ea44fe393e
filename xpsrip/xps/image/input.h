// All that an image reader sees of the job: the bytes of one part, a pool and a log.
#pragma once

#include <cstddef>
#include <utility>

#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/core/error.h"
#include "xpsrip/xps/package/part.h"

namespace inkcount {

// The bytes of an image part inflated once, kept for the next time that it is drawn.
struct XPSImagePartBytes final : RefCounted {
  explicit XPSImagePartBytes(PoolVector<uint8_t> inflated) : bytes(std::move(inflated)) {}

  PoolVector<uint8_t> bytes;
  uint64_t work = 0;  // What inflating them cost on the work meter, the memory for them included.
};

class XPSImageInput {
 public:
  // `partName` is the name to quote in messages, and must outlive this.
  XPSImageInput(PMPool& pool, XPSErrorLog& log, Ref<XPSInputPart> part, const char* partName,
                bool hasProfileURI = false)
      : pool_(pool), log_(log), part_(std::move(part)), partName_(partName), hasProfileURI_(hasProfileURI) {}

  PMPool& pool() const { return pool_; }
  XPSErrorLog& log() const { return log_; }
  XPSInputPart& part() const { return *part_; }
  const char* partName() const { return partName_; }
  // Whether the markup names a profile for the image.
  bool hasProfileURI() const { return hasProfileURI_; }
  // 0 when the package does not say.
  size_t size() const { return part_->Size(); }

  // From now on the bytes are read from `inflated`, which holds all of them, in place of the part.
  void ReadFrom(Ref<const XPSImagePartBytes> inflated) { inflated_ = std::move(inflated); }

  // Goes back to the first byte, where a stream is opened on the part unless its bytes are at hand. Reading needs this
  // first.
  XPSErrorCode Rewind();

  // In both, `count` falls short only at the end of the part or with a failure.
  XPSErrorCode Read(MutableBytes buffer, size_t& count) {
    pool_.work().Charge(buffer.size() * cost::kImageByte);
    return inflated_ ? ReadInflated(buffer, count) : stream_->Read(buffer, count);
  }
  XPSErrorCode Skip(size_t wanted, size_t& count);

 private:
  XPSErrorCode ReadInflated(MutableBytes buffer, size_t& count);

  PMPool& pool_;
  XPSErrorLog& log_;
  Ref<XPSInputPart> part_;
  Ref<XPSInputStream> stream_;
  Ref<const XPSImagePartBytes> inflated_;
  size_t position_ = 0;  // in `inflated_`
  const char* partName_;
  bool hasProfileURI_;
};

}  // namespace inkcount
