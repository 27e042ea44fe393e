// The job's one view of the package: parts by name. They arrive in file order, so asking for one that has not come yet
// reads on, filing every part on the way, until it turns up or the package ends.
#pragma once

#include <string_view>

#include "xpsrip/xps/package/part.h"
#include "xpsrip/xps/package/part_name.h"
#include "xpsrip/xps/package/zip.h"

namespace inkcount {

// Sees each part before it is filed, and may take it away by resetting the reference. It may pull further parts.
class XPSPartListener {
 public:
  virtual XPSErrorCode OnNewPart(Ref<XPSInputPart>& part) = 0;

 protected:
  ~XPSPartListener() = default;
};

// It reports nothing itself. Names are compared without regard to letter case.
class XPSInputDirectory final : public RefCounted {
 public:
  XPSInputDirectory(PMPool& pool, Ref<XPSInputZip> zip);
  ~XPSInputDirectory() override;

  PMPool& pool() const { return pool_; }
  // For those who read the parts.
  XPSErrorLog& log() const { return zip_->log(); }

  // Looks only among the parts read so far; null when it is not there.
  Ref<XPSInputPart> Find(std::string_view name) const;

  // Pulls until the part is there.
  XPSErrorCode Request(std::string_view name, Ref<XPSInputPart>& part);

  // Reads and files one more part. At the end of the package it answers kNotFound, but only if every part has been
  // seen: after a damaged stream or lack of memory it repeats that failure, lest a lost part pass for an absent one.
  XPSErrorCode Pull();

  // Whether there is nothing more to pull, be it for the end of the package or for damage.
  bool ended() const { return ended_; }

  // Forgets a part; whoever still holds it may go on reading it. kNotFound when it is not filed.
  XPSErrorCode Discard(std::string_view name);

  // Null removes the listener. kLimitExceeded when there is one already.
  XPSErrorCode SetListener(XPSPartListener* listener);

 private:
  static bool Reclaim(void* directory, PMFlags flags);
  XPSErrorCode File(Ref<XPSInputPart> part);

  PMPool& pool_;
  Ref<XPSInputZip> zip_;
  XPSNameMap<Ref<XPSInputPart>> parts_;
  XPSPartListener* listener_ = nullptr;
  XPSErrorCode endStatus_ = XPSErrorCode::kNotFound;
  bool ended_ = false;
  int pullDepth_ = 0;
};

// The directory of the package in `stream`; null when memory runs out. The log must outlive it.
Ref<XPSInputDirectory> XPSInputDirectoryCreate(PMPool& pool, Ref<XPSHostStream> stream, XPSErrorLog& log);

}  // namespace inkcount
