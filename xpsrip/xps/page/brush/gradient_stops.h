// The stops of a gradient: collected while the markup is read, and prepared once, when the brush is first painted.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "xpsrip/ccm/color_context.h"
#include "xpsrip/ccm/color_spec.h"
#include "xpsrip/pm/vector.h"
#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/markup/values.h"

namespace inkcount {

struct XPSGradientStop {
  RMColorSpec color;
  double offset = 0;
  uint32_t sequence = 0;  // The order of definition, which decides between equal offsets.
};

// A stretch of the gradient's parameter over which the colour changes linearly. Padding has an infinite end, and the
// same colour at both.
struct XPSGradientSegment {
  double begin;
  double end;
  const RMColorSpec* from;
  const RMColorSpec* to;
};

// The colour at `fraction` of the way between two colours of one space.
RMColorSpec XPSMixColors(const RMColorSpec& from, const RMColorSpec& to, double fraction);
// Writes only the alpha and the counted components of that colour into `mixed`, which keeps its space and the rest of
// its components: for whoever mixes many colours between the same two.
void XPSMixColorValues(const RMColorSpec& from, const RMColorSpec& to, double fraction, RMColorSpec& mixed);

class GradientStopCollector {
 public:
  explicit GradientStopCollector(PMPool& pool) : inner_(pool), stops_(pool) {}

  bool empty() const { return !low_ && !high_ && inner_.empty(); }
  // False without memory.
  [[nodiscard]] bool Add(const RMColorSpec& color, double offset);

  // Brings the stops into the space of interpolation and into order, with one at 0 and one at 1 and at most two at any
  // offset. Does nothing while the context is that of the last success. The collector must not be empty.
  XPSErrorCode XPSGradientStopCollectorPreprocess(XPSJob& job, RMInfo& context, XPSST_ClrIntMode mode);

  // The rest needs prepared stops.

  std::span<const XPSGradientStop> stops() const { return stops_.span(); }
  bool allTransparent() const { return allTransparent_; }
  bool allOpaque() const { return allOpaque_; }

  XPSGradientSegment SegmentAt(double t, XPSST_SpreadMethod spread) const;
  // What a whole period looks like from afar.
  RMColorSpec MeanColor() const;

 private:
  bool Arrange(PoolVector<XPSGradientStop>& stops) const;

  // Of the stops beyond either end, only the nearest counts.
  std::optional<XPSGradientStop> low_;
  std::optional<XPSGradientStop> high_;
  PoolVector<XPSGradientStop> inner_;

  Ref<RMInfo> preparedIn_;  // A brush may outlive its page, and the next may blend in another space.
  PoolVector<XPSGradientStop> stops_;
  bool allTransparent_ = false;
  bool allOpaque_ = false;
};

}  // namespace inkcount
