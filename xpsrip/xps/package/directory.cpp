// Filing parts as they come.
#include "xpsrip/xps/package/directory.h"

#include "xpsrip/base/scope_guard.h"
#include "xpsrip/xps/package/pieces.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

// A listener that pulls meets parts whose handling may pull again. Sound packages nest three deep.
constexpr int kMaxPullDepth = 32;

}  // namespace

XPSInputDirectory::XPSInputDirectory(PMPool& pool, Ref<XPSInputZip> zip)
    : pool_(pool), zip_(std::move(zip)), parts_(pool) {
  PMRegisterReclaim(pool_, PMSlot::kInputDirectory, Reclaim, this);
}

XPSInputDirectory::~XPSInputDirectory() { PMUnregisterReclaim(pool_, PMSlot::kInputDirectory); }

Ref<XPSInputPart> XPSInputDirectory::Find(std::string_view name) const {
  const Ref<XPSInputPart>* part = parts_.find(XPSNameKey{name});
  return part ? *part : nullptr;
}

// The name is looked up afresh each time, since a pull may file more than one part.
XPSErrorCode XPSInputDirectory::Request(std::string_view name, Ref<XPSInputPart>& part) {
  while (!(part = Find(name))) RETURN_IF_FAILED(Pull());
  return kOk;
}

XPSErrorCode XPSInputDirectory::Pull() {
  if (ended_) return endStatus_;
  if (pullDepth_ == kMaxPullDepth || pool_.work().exhausted()) return kLimitExceeded;
  const ScopedValue depth(pullDepth_, pullDepth_ + 1);

  Ref<XPSInputPart> part;
  if (const XPSErrorCode status = zip_->NextPart(part); Failed(status)) {
    ended_ = true;
    if (status != kNotFound) endStatus_ = status;
    return endStatus_;
  }
  const XPSErrorCode status = File(std::move(part));
  if (status == kOutOfMemory) endStatus_ = status;
  // To the caller kNotFound would mean that the package has ended.
  return status == kNotFound ? kBadContainer : status;
}

XPSErrorCode XPSInputDirectory::File(Ref<XPSInputPart> part) {
  if (listener_) RETURN_IF_FAILED(listener_->OnNewPart(part));
  if (part) RETURN_IF_FAILED(XPSInputPieceCollect(*this, part));
  if (!part) return kOk;
  const XPSNameKey key{part->name()};
  if (parts_.find(key)) return kBadContainer;
  return parts_.Insert(key, std::move(part)) ? kOk : kOutOfMemory;
}

XPSErrorCode XPSInputDirectory::Discard(std::string_view name) {
  const Ref<XPSInputPart> part = Find(name);
  if (!part) return kNotFound;
  parts_.erase(XPSNameKey{name});
  return kOk;
}

XPSErrorCode XPSInputDirectory::SetListener(XPSPartListener* listener) {
  if (listener && listener_) return kLimitExceeded;
  listener_ = listener;
  return kOk;
}

// Frees nothing, but may join the holes of a fragmented heap, so a retry is always worth it.
bool XPSInputDirectory::Reclaim(void* directory, PMFlags) {
  for (const auto& entry : static_cast<XPSInputDirectory*>(directory)->parts_) entry.value->Compact();
  return true;
}

Ref<XPSInputDirectory> XPSInputDirectoryCreate(PMPool& pool, Ref<XPSHostStream> stream, XPSErrorLog& log) {
  Ref<XPSInputZip> zip = MakeRef<XPSInputZip>(pool, pool, std::move(stream), log);
  return zip ? MakeRef<XPSInputDirectory>(pool, pool, std::move(zip)) : nullptr;
}

}  // namespace inkcount
