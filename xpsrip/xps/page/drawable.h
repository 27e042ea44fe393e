// Drawables, the objects that paint: a Path, a Glyphs run or a Canvas.
#pragma once

#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/markup/attributes.h"
#include "xpsrip/xps/page/brush/brush.h"
#include "xpsrip/xps/page/geometry/geometry.h"
#include "xpsrip/xps/page/transform.h"

namespace inkcount {

class XPSDrawable : public XPSResource {
 public:
  static constexpr XPSResourceType kType = XPSResourceType::kDrawable;

  // Paints under the job's graphics state, which is as before afterwards, also after a failure; only the current path
  // is lost. Being clipped out is a success, and a failure has been reported. May be called any number of times.
  XPSErrorCode Draw(XPSJob& job) const;

  // The length of the longest chain of drawables that hangs from this one, through children and visual brushes.
  int nesting() const { return nesting_; }

 protected:
  explicit XPSDrawable(PMPool& pool) : XPSResource(pool, kType) {}

  // Tells of a child or a brush that this drawable holds. Drawing and destruction both recurse along such links, so a
  // chain that could overflow the stack is refused.
  XPSErrorCode NoteLink(XPSJob& job, int nesting);
  XPSErrorCode NoteLink(XPSJob& job, const Ref<XPSBrush>& brush) { return NoteLink(job, brush ? brush->nesting() : 0); }

 private:
  virtual XPSErrorCode Paint(XPSJob& job) const = 0;

  int nesting_ = 1;
};

// What a FixedPage or a Canvas does with a child that has ended. kInvalidValue for what is no drawable.
XPSErrorCode XPSDrawChild(XPSJob& job, const Ref<XPSResource>& child);

// The attributes that every drawable has.
struct XPSDrawableEffects {
  // Checks that each is of its type.
  XPSErrorCode Assign(XPSJob& job, const XPSDrawableAttributes& attributes);

  Ref<XPSMtrix> renderTransform;
  Ref<XPSGeometry> clip;
  double opacity = 1;
  Ref<XPSBrush> opacityMask;
};

}  // namespace inkcount
