// Comparing two colours takes a conversion to Lab, so the end of a band is searched for, starting from the length of
// the band before it. The step that ends a band begins the next, so that takes about one conversion a band, where
// walking would take one for every pixel. The steps of one paint share their space, whose way into Lab is found once.
#include "xpsrip/xps/page/brush/gradient_bands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/pdi/engine.h"
#include "xpsrip/xps/page/color/color_manager.h"

namespace inkcount {
namespace {

// The colours of the steps between two stops. The stops may lie far outside the steps that are painted.
struct Ramp {
  const RMColorSpec* from;
  const RMColorSpec* to;
  double firstStep;
  double endStep;

  // Gives `color` the colour of a step. It must have come from `from`, with no values since but those of other steps
  // of this ramp: those of the components beyond the count are from's, clamped as often as not.
  void MixAt(int step, RMColorSpec& color) const {
    XPSMixColorValues(*from, *to, (step - firstStep) / std::max(endStep - firstStep, 1.0), color);
    color.alpha = std::clamp(color.alpha, 0.0f, 1.0f);
    for (float& component : color.components) component = std::clamp(component, 0.0f, 1.0f);
  }
};

// Each stop is moved to the nearest boundary between two steps.
Ramp RampAround(const XPSGradientPaint& paint, const XPSGradientSteps& steps, int step) {
  const XPSGradientSegment segment = paint.stops.SegmentAt(steps.At(step + 0.5), paint.spread);
  const auto stepOf = [&](double t) { return std::floor((t - steps.start) / steps.size + 0.5); };
  if (steps.size > 0) return {segment.from, segment.to, stepOf(segment.begin), stepOf(segment.end)};
  return {segment.to, segment.from, stepOf(segment.end), stepOf(segment.begin)};
}

XPSErrorCode MakeComparable(const XPSGradientPaint& paint, XPSComparer& comparer, const RMColorSpec& color,
                            XPSComparableColor& comparable) {
  const XPSErrorCode code = comparer.MakeComparable(color, comparable);
  return Failed(code) ? XPSReportError(paint.job, code, "XPSColorsEquivalent returned an error") : code;
}

// One step of a ramp, with the values of its colour and that colour made comparable.
struct ComparedStep {
  int step = -1;
  float alpha = 1;
  std::array<float, kMaxColorChannels> components{};
  XPSComparableColor comparable;
};

// The search for the ends of the bands of one ramp.
struct BandSearch {
  const XPSGradientPaint& paint;
  XPSComparer& comparer;
  const Ramp& ramp;
  float tolerance;
  // The last step probed whose colour was not equivalent to its band's, which is where the next band begins.
  ComparedStep known;
  RMColorSpec probed;  // the ramp's, for MixAt

  // Lowers `end` to the first step after `begin` whose colour is not equivalent to `beginColor`, that of `begin`.
  XPSErrorCode FindEnd(int begin, const RMColorSpec& beginColor, int likelyLength, int& end) {
    if (ramp.from == ramp.to || end - begin == 1) return XPSErrorCode::kOk;
    XPSComparableColor first = known.comparable;
    if (known.step != begin) RETURN_IF_FAILED(MakeComparable(paint, comparer, beginColor, first));
    const int limit = end;
    int lastAlike = begin;
    for (int probe = begin + likelyLength, stride = 1; end - lastAlike > 1; stride *= 2) {
      const bool bracketed = lastAlike > begin && end < limit;
      probe = bracketed ? lastAlike + (end - lastAlike) / 2 : std::clamp(probe, lastAlike + 1, end - 1);
      ramp.MixAt(probe, probed);
      XPSComparableColor other;
      RETURN_IF_FAILED(MakeComparable(paint, comparer, probed, other));
      const bool alike = XPSColorsEquivalent(first, other, tolerance);
      (alike ? lastAlike : end) = probe;
      if (!alike) known = {probe, probed.alpha, probed.components, other};
      stride = std::min(stride, limit - begin);
      probe += alike ? stride : -stride;
    }
    return XPSErrorCode::kOk;
  }
};

}  // namespace

XPSErrorCode XPSGradientPaint::ForEachBand(const XPSGradientSteps& steps, float tolerance, BandFn paintBand) const {
  XPSComparer comparer(job, colorContext);
  int length = 1;
  for (int step = 0; step < steps.count;) {
    const Ramp ramp = RampAround(*this, steps, step);
    const int rampEnd = std::clamp(SaturateCast<int>(ramp.endStep), step + 1, steps.count);
    BandSearch search{*this, comparer, ramp, tolerance, {}, *ramp.from};
    RMColorSpec color = *ramp.from;
    while (step < rampEnd) {
      int end = rampEnd;
      if (search.known.step == step) {
        // The step that ended the band before was mixed when it was probed.
        color.alpha = search.known.alpha;
        color.components = search.known.components;
      } else {
        ramp.MixAt(step, color);
      }
      RETURN_IF_FAILED(search.FindEnd(step, color, length, end));
      RETURN_IF_FAILED(paintBand(step, end, color));
      length = end - std::exchange(step, end);
    }
  }
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSGradientPaint::SetAlpha(float constantAlpha) const {
  const PDIError error = PDIRsetCA(graphics, constantAlpha);
  if (!Failed(error)) return XPSErrorCode::kOk;
  return XPSReportError(job, XPSErrorCode::kPdiError, "PDIRsetCA() failed with PDI error %d (0x%0x)", ToNumber(error),
                        ToNumber(error));
}

XPSErrorCode XPSGradientPaint::SetColor(const RMColorSpec& color) const {
  RETURN_IF_FAILED(SetAlpha(alpha));
  return colors.Set(color);
}

}  // namespace inkcount
