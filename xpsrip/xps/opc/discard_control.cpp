// Reading the discard-control part, and discarding by it.
#include "xpsrip/xps/opc/discard_control.h"

#include "xpsrip/xps/opc/opc.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

// Reads pairs of sentinel page and target, and discards a target from the input directory once its
// page has been reached. Add and SentinelReached may come in either order for a page and meet in
// its Sentinel entry, which holds the waiting targets or the fact that the page was reached. A
// target that cannot be discarded yet goes to overdue_, where ControlPart finds it when the part
// arrives. Start has to come first for parts to be taken, but pages may be reported before it.
class DiscardElement : public XPSElementOf<XPSElementId::kDiscard> {
  XPSErrorCode Start(XPSParser& parser) override {
    RETURN_IF_FAILED(XPSRequireAttributes(
        parser.job(), {{attributes.sentinelPage, "Required Discard attribute SentinelPage was missing"},
                       {attributes.target, "Required Discard attribute Target missing"}}));
    return parser.job().opc->discardControl.Add(attributes.sentinelPage, attributes.target);
  }
};

constexpr XPSMarkupBindings kBindings = XPSMarkupBindings().Bind<DiscardElement>();

// typeWhenFiled covers only a part that Adopt finds in the directory; ControlPart checks the type
// of one that arrives later.
constexpr XPSControlPartKind kKind = {.root = XPSElementId::kDiscardControl,
                                      .bindings = kBindings,
                                      .typeWhenFiled = XPSContentType::kDiscardControl,
                                      .wholeLabel = "discard control",
                                      .pieceLabel = "discard control",
                                      .createFailure = "Failed to create discard control parser",
                                      .adoptFailure = "Error parsing existing discard control stream",
                                      .finishFailure = "Closing discard control stream returned error"};

constexpr char kNoRoomForTarget[] = "Failed to allocate discard control sentinel target - ignoring";

}  // namespace

void XPSDiscardSentinelReached(XPSJob& job, std::string_view pageName) {
  // Needs a started XPSOpc, whereas XPSDiscardEpilog also accepts a job without one.
  job.opc->discardControl.SentinelReached(pageName);
}

XPSErrorCode XPSDiscardEpilog(XPSJob& job) { return job.opc ? job.opc->discardControl.Epilog() : kOk; }

XPSDiscardControl::XPSDiscardControl(XPSJob& job)
    : job_(job), sentinels_(job.pool), overdue_(job.pool), reader_(job, kKind) {}

XPSErrorCode XPSDiscardControl::Start(std::string_view partName) {
  // A second relationship is refused even if it names the same part.
  if (started_) return XPSReportError(job_, kBadContainer, "Multiple discard control relationships detected");
  // Its references start from the package root, wherever the part lies.
  if (!reader_.Init(partName, "")) return XPSReportOutOfMemory(job_);
  // Set before Adopt, whose parsing may pull the package and so bring new parts to ControlPart,
  // which ignores them while discard control is off.
  started_ = true;
  return reader_.Adopt();
}

XPSErrorCode XPSDiscardControl::ControlPart(Ref<XPSInputPart>& part) {
  if (!isOn()) return kOk;
  if (EqualsIgnoringCase(XPSLogicalPartName(*part), reader_.partName())) {
    if (!typeChecked_) {
      typeChecked_ = true;  // Before the check, which may pull further pieces of the part.
      const XPSErrorCode status = XPSContentTypeCheck(job_, reader_.partName(), XPSContentType::kDiscardControl);
      if (status == kOutOfMemory) {
        // Running out of memory says nothing about the type, so the next part of this name has to
        // be checked again.
        typeChecked_ = false;
        return status;
      }
      // Then it is an ordinary part. The request that happens to read it wants some other part, and is no concern of
      // a list whose only use is to save memory.
      refused_ = Failed(status);
    }
    // A refused part stays in `part` and is filed like any other.
    return refused_ ? kOk : reader_.Offer(part);
  }
  // Clearing the reference keeps the part from being filed. The entry goes with it, so one entry
  // discards one arrival.
  if (overdue_.erase(XPSNameKey{part->name()})) part = nullptr;
  return kOk;
}

XPSErrorCode XPSDiscardControl::Epilog() {
  // A refused part is not read on, and before Start there is no name to wait for.
  return started_ && !refused_ ? reader_.ReadToEnd("Error looking for final discard control piece") : kOk;
}

XPSDiscardControl::Sentinel* XPSDiscardControl::FindOrAddSentinel(std::string_view page) {
  if (Sentinel* known = sentinels_.find(XPSNameKey{page})) return known;
  Sentinel sentinel{PoolString(job_.pool), PoolVector<PoolString>(job_.pool)};
  if (sentinel.page.Assign(page)) {
    const XPSNameKey key{sentinel.page};
    if (Sentinel* added = sentinels_.Insert(key, std::move(sentinel))) return added;
  }
  XPSReportWarning(job_, "Failed to allocate discard control sentinel - ignoring");
  return nullptr;
}

XPSErrorCode XPSDiscardControl::Add(std::string_view sentinelPage, std::string_view target) {
  // Tested before any entry is made, so a refused pair leaves nothing behind. Unlike a lack of
  // memory below, this is an error for the caller.
  if (EqualsIgnoringCase(sentinelPage, reader_.partName()) || EqualsIgnoringCase(target, reader_.partName())) {
    return XPSReportError(job_, kBadContainer,
                          "The discard control part must not reference itself as Target or Sentinel");
  }
  Sentinel* sentinel = FindOrAddSentinel(sentinelPage);
  if (!sentinel) return kOk;
  PoolString name(job_.pool);
  // Room is needed only while the page is still to come, and is reserved here so that the push
  // below cannot fail. If page "/2" was already reached, a pair of "/2" and "/a" leads straight to
  // Discard.
  if (!name.Assign(target) || (!sentinel->reached && !sentinel->targets.ReserveMore(1))) {
    XPSReportWarning(job_, kNoRoomForTarget);
  } else if (sentinel->reached) {
    Discard(std::move(name));
  } else {
    sentinel->targets.pushReserved(std::move(name));
  }
  return kOk;
}

// Also while discard control is off, since the relationship that turns it on may be yet to come.
void XPSDiscardControl::SentinelReached(std::string_view pageName) {
  // The entry is made even if no pair names the page so far; otherwise a pair that comes later
  // would wait for a page already passed.
  Sentinel* sentinel = FindOrAddSentinel(pageName);
  if (!sentinel) return;
  for (PoolString& target : sentinel->targets) Discard(std::move(target));
  // The strings have been moved out. Reporting the same page again finds an empty list and does
  // nothing.
  sentinel->targets.reset();
  sentinel->reached = true;
}

void XPSDiscardControl::Discard(PoolString target) {
  const XPSErrorCode status = job_.inputDir->Discard(target);
  if (!Failed(status)) return;
  // Whatever the failure was, the target is kept for a later arrival, and the caller is not told.
  XPSNoteError(job_, status, "Discard target \"%s\" not found, moving to immediate discard list", target.c_str());
  const XPSNameKey key{target};
  // Two sentinels may name the same target. Looking first keeps one entry for both, and lets a
  // failed Insert be reported as a lack of memory.
  if (!overdue_.find(key) && !overdue_.Insert(key, std::move(target))) XPSReportWarning(job_, kNoRoomForTarget);
}

}  // namespace inkcount
