// Stroking a geometry. The engine strokes plain figures; what XPS asks beyond that is done here: segments that are not
// stroked, closed figures without area, and figures without length, which still show their caps.
#pragma once

#include "xpsrip/ccm/color_context.h"
#include "xpsrip/pdi/stroke/line_style.h"
#include "xpsrip/xps/markup/attributes.h"
#include "xpsrip/xps/page/brush/brush.h"
#include "xpsrip/xps/page/geometry/geometry.h"

namespace inkcount {

// The Stroke attributes of a Path, with every length in user space.
struct XPSPen {
  explicit XPSPen(PMPool& pool) : dashes(pool) {}

  // kInvalidValue for an empty dash array. Reports nothing.
  XPSErrorCode Assign(const XPSPathAttributes& attributes);

  PDILineStyle style;
  PoolVector<float> dashes;
  float dashOffset = 0;
};

// The brush must have an engine brush.
XPSErrorCode XPSPathStroke(XPSJob& job, const XPSGeometry& geometry, const XPSPen& pen, XPSBrush& brush,
                           RMInfo& colorContext, bool snap);

}  // namespace inkcount
