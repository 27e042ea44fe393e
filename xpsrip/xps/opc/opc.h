// The packaging conventions of one job. This module watches the parts as they arrive and takes those that describe the
// package itself: content types, relationships and discard control.
#pragma once

#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/opc/content_types.h"
#include "xpsrip/xps/opc/discard_control.h"
#include "xpsrip/xps/opc/relationships.h"
#include "xpsrip/xps/package/directory.h"

namespace inkcount {

// The job record must outlive both this and the directory, whose parts own their relationship sets.
class XPSOpc final : private XPSPartListener {
 public:
  explicit XPSOpc(XPSJob& job);
  XPSOpc(const XPSOpc&) = delete;
  XPSOpc& operator=(const XPSOpc&) = delete;
  // Leaves the job and the directory again.
  ~XPSOpc();

  // Enters itself in the job and begins to watch the job's directory, from which nothing may have been read yet.
  XPSErrorCode Start();

  XPSContentTypes contentTypes;
  XPSDiscardControl discardControl;
  XPSNameMap<XPSRelationshipSet*> relationshipSets;  // By the name of their part. Each enters and removes itself.
  Ref<RefCounted> rootRelationships;

 private:
  XPSErrorCode OnNewPart(Ref<XPSInputPart>& part) override;

  XPSJob& job_;
  Ref<XPSInputDirectory> directory_;  // While it is being watched.
};

}  // namespace inkcount
