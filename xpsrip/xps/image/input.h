// All that an image reader sees of the job: the bytes of one part, a pool and a log.
#pragma once

#include <cstddef>
#include <utility>

#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/core/error.h"
#include "xpsrip/xps/package/part.h"

namespace inkcount {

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

  // Opens a new stream at the first byte. Reading needs one.
  XPSErrorCode Rewind();

  // In both, `count` falls short only at the end of the part or with a failure.
  XPSErrorCode Read(MutableBytes buffer, size_t& count) {
    pool_.work().Charge(buffer.size() * cost::kImageByte);
    return stream_->Read(buffer, count);
  }
  XPSErrorCode Skip(size_t wanted, size_t& count);

 private:
  PMPool& pool_;
  XPSErrorLog& log_;
  Ref<XPSInputPart> part_;
  Ref<XPSInputStream> stream_;
  const char* partName_;
  bool hasProfileURI_;
};

}  // namespace inkcount
