// What happens to each new part before the directory files it.
#include "xpsrip/xps/opc/opc.h"

namespace inkcount {

// Stands between the input directory and the readers of control parts. Start registers the object
// as the directory's listener, and OnNewPart then offers each new part to relationships, discard
// control and content types in turn. A reader takes a part by leaving `part` null, which ends the
// round.
XPSOpc::XPSOpc(XPSJob& job) : contentTypes(job), discardControl(job), relationshipSets(job.pool), job_(job) {}

XPSOpc::~XPSOpc() {
  // directory_ is set only once registration has succeeded, so after a failed Start there is
  // nothing to undo.
  if (!directory_) return;
  static_cast<void>(directory_->SetListener(nullptr));
  job_.opc = nullptr;
}

XPSErrorCode XPSOpc::Start() {
  if (!contentTypes.Init()) return XPSReportOutOfMemory(job_);
  RETURN_IF_FAILED(job_.inputDir->SetListener(this));
  directory_ = Ref(job_.inputDir);
  job_.opc = this;
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSOpc::OnNewPart(Ref<XPSInputPart>& part) {
  // Tested before any reader sees the part, since a reader might take it and the clash would go
  // unnoticed.
  if (const Ref<XPSInputPart> earlier = directory_->Find(part->name())) {
    return XPSReportError(job_, XPSErrorCode::kBadContainer, "Found duplicate part name \"%s\" and \"%s\"",
                          part->name().c_str(), earlier->name().c_str());
  }
  RETURN_IF_FAILED(XPSRelationshipsControlPart(job_, part));
  if (part) RETURN_IF_FAILED(discardControl.ControlPart(part));
  return part ? contentTypes.ControlPart(part) : XPSErrorCode::kOk;
}

}  // namespace inkcount
