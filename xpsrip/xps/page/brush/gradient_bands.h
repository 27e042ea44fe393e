// What linear and radial gradients share when they paint: cutting a range of the gradient's parameter into bands of one
// colour each, and filling one band.
#pragma once

#include "xpsrip/base/function_ref.h"
#include "xpsrip/pdi/state/context.h"
#include "xpsrip/xps/page/brush/gradient_stops.h"
#include "xpsrip/xps/page/color/color_manager.h"

namespace inkcount {

// `count` steps of about a pixel; step i begins at the parameter start + i x size. The size has either sign.
struct XPSGradientSteps {
  double start;
  double size;
  int count;

  double At(double step) const { return start + step * size; }
};

// One paint of one gradient, whose stops are prepared.
struct XPSGradientPaint {
  // Paints the steps `begin` to `end` - 1.
  using BandFn = FunctionRef<XPSErrorCode(int begin, int end, const RMColorSpec& color)>;

  // A band has the colour of its first step, and reaches to the next stop or to the first step whose colour is no
  // longer equivalent within the tolerance.
  XPSErrorCode ForEachBand(const XPSGradientSteps& steps, float tolerance, BandFn paintBand) const;

  // Makes the colour current, with the paint's alpha times its own.
  XPSErrorCode SetColor(const RMColorSpec& color) const;
  XPSErrorCode SetAlpha(float constantAlpha) const;

  XPSJob& job;
  PDIContext& graphics;
  RMInfo& colorContext;
  const GradientStopCollector& stops;
  XPSST_SpreadMethod spread;
  float alpha;             // The element's, times the brush's opacity.
  PDIBox box;              // Whole device pixels round all that the clip lets through.
  XPSColorSetter& colors;  // of the bands, which share their kind
};

}  // namespace inkcount
