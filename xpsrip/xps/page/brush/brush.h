// The base of the interpreter's brushes. Each kind also derives from the engine's class for that kind.
//
// A brush in a remote resource dictionary outlives the page that first used it.
#pragma once

#include "xpsrip/pdi/brush/brush.h"
#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/markup/resource.h"

namespace inkcount {

class XPSBrush : public XPSResource {
 public:
  static constexpr XPSResourceType kType = XPSResourceType::kBrush;

  // Null for a brush that is legal but paints nothing, such as one with an empty viewport. As an opacity mask, such a
  // brush hides its element.
  virtual PDIBrush* engineBrush() = 0;

  // Whether the brush hides all that it is painted over.
  virtual bool isOpaqueColor() const { return false; }

  // A brush that holds a drawable gives that drawable's nesting().
  virtual int nesting() const { return 0; }

  XPSJob& job() const { return job_; }
  double opacity() const { return opacity_; }

 protected:
  XPSBrush(XPSJob& job, double opacity) : XPSResource(job.pool, kType), job_(job), opacity_(opacity) {}

 private:
  XPSJob& job_;
  double opacity_;
};

}  // namespace inkcount
