// Discard control keeps a long streamed job from holding the whole package: its part pairs a sentinel page with a
// target that is no longer needed once that page is reached.
#pragma once

#include <string_view>

#include "xpsrip/xps/opc/control_part.h"
#include "xpsrip/xps/package/part_name.h"

namespace inkcount {

// Discards the targets that wait for this page, and later ones as they come. Nothing is ever discarded unless this is
// called, so a job whose pages may be asked for again does not call it.
void XPSDiscardSentinelReached(XPSJob& job, std::string_view pageName);

// At the end of the job: reads what is left of the discard-control part.
XPSErrorCode XPSDiscardEpilog(XPSJob& job);

// The state behind these calls; a member of XPSOpc. A discard is only an economy, so one for which there is no memory
// is dropped with a warning.
class XPSDiscardControl {
 public:
  explicit XPSDiscardControl(XPSJob& job);

  // From the root's discard-control relationship.
  XPSErrorCode Start(std::string_view partName);

  // Takes a new part if it belongs to the discard-control part or is already due to be discarded.
  XPSErrorCode ControlPart(Ref<XPSInputPart>& part);

  XPSErrorCode Add(std::string_view sentinelPage, std::string_view target);
  void SentinelReached(std::string_view pageName);
  XPSErrorCode Epilog();

 private:
  struct Sentinel {
    PoolString page;
    PoolVector<PoolString> targets;
    bool reached = false;
  };

  bool isOn() const { return started_ && !refused_ && !reader_.abandoned(); }
  Sentinel* FindOrAddSentinel(std::string_view page);
  void Discard(PoolString target);

  XPSJob& job_;
  bool started_ = false;
  bool typeChecked_ = false;  // That of a part that came after the start.
  bool refused_ = false;      // For its content type.
  XPSNameMap<Sentinel> sentinels_;
  XPSNameMap<PoolString> overdue_;  // Targets whose sentinel was reached before they came.
  XPSControlPartReader reader_;
};

}  // namespace inkcount
