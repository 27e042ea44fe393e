// The radial gradient brush: rings of one colour each between two ellipses, painted from the outside in.
//
// Ring t has the centre origin + t x (centre - origin) and t times the radii. Only the range of t that the clip's box
// shows is walked, in steps of about a pixel, and in coarser ones where that would be more than the box has room for.
#include <algorithm>
#include <cmath>
#include <optional>

#include "xpsrip/base/checked.h"
#include "xpsrip/pdi/engine.h"
#include "xpsrip/xps/page/brush/gradient_brush.h"
#include "xpsrip/xps/page/brush/radial_geometry.h"
#include "xpsrip/xps/page/color/color_manager.h"

namespace inkcount {
namespace {

constexpr float kTolerance = 0.8f;
// The most steps for each pixel of the box's width plus height. Evenly spaced rings need less than one.
constexpr double kMaxStepsPerPixel = 2;

struct Ellipses {
  PDIPointD origin;
  PDIPointD centre;
  PDIPointD radii;

  bool flat() const { return !(radii.x > 0 && radii.y > 0); }
  // Into the space in which the origin is (0, 0) and the rings are circles of radius t.
  PDIPointD Normalise(PDIPointD p) const { return {(p.x - origin.x) / radii.x, (p.y - origin.y) / radii.y}; }
  // Otherwise the origin lies outside the rings, which cross each other and leave part of the plane uncovered.
  bool nested() const { return !flat() && Length(Normalise(centre)) < 1; }
};

class RingPainter {
 public:
  RingPainter(const XPSGradientPaint& paint, const Ellipses& ellipses);

  XPSErrorCode Paint();

 private:
  // A boundary of nothing: outside, the box stands in for it; inside, the ring is a disc.
  static constexpr std::optional<double> kOpen = std::nullopt;

  XPSErrorCode PaintRing(std::optional<double> outer, std::optional<double> inner, const RMColorSpec& color);
  XPSErrorCode PaintPeriods(double top);
  double StepsIn(double period, double top) const;
  XPSErrorCode Check(PDIError error, const char* call) const;

  const XPSGradientPaint& paint_;
  const Ellipses& ellipses_;
  const bool nested_;
  PDIRingFill rings_;
  std::optional<RadialRange> range_;
  double leastRadius_ = 0;  // Of ring 1, in pixels like the next three.
  double growth_ = 0;       // The furthest that a point of a ring moves in one period.
  double reach_ = 0;        // From the origin to the furthest corner of the box.
  double boxSize_ = 0;
  bool reachedMiddle_ = false;
};

RingPainter::RingPainter(const XPSGradientPaint& paint, const Ellipses& ellipses)
    : paint_(paint), ellipses_(ellipses), nested_(ellipses.nested()), rings_(paint.graphics.pool) {
  const PDIMatrixD toDevice = PDIRcurrentmatrixd(paint.graphics);
  const std::optional<PDIMatrixD> toBrush = toDevice.Inverse();
  if (!toBrush || ellipses.flat()) return;

  const double radiusX = Length(toDevice.MapDistance({ellipses.radii.x, 0}));
  const double radiusY = Length(toDevice.MapDistance({0, ellipses.radii.y}));
  leastRadius_ = std::min(radiusX, radiusY);
  growth_ = std::max(radiusX, radiusY) + Length(toDevice.MapDistance(ellipses.centre - ellipses.origin));

  const PDIBoxD box = paint.box.As<double>();
  std::array<PDIPointD, 4> corners{{{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}}};
  for (PDIPointD& corner : corners) {
    reach_ = std::max(reach_, Length(corner - toDevice.Map(ellipses.origin)));
    corner = ellipses.Normalise(toBrush->Map(corner));
  }
  boxSize_ = box.x1 - box.x0 + box.y1 - box.y0;
  if (std::isfinite(growth_ + reach_)) range_ = RadialRangeOver(corners, ellipses.Normalise(ellipses.centre));
}

XPSErrorCode RingPainter::Paint() {
  const std::span<const XPSGradientStop> stops = paint_.stops.stops();
  const RMColorSpec& outerColor = (paint_.spread == XPSST_SpreadMethod::kReflect ? stops.front() : stops.back()).color;
  if (!range_) return PaintRing(kOpen, kOpen, outerColor);

  // Past period k no ring in the box is wider than reach / k. Beyond `top` lies padding, or periods below a pixel.
  const bool padded = paint_.spread == XPSST_SpreadMethod::kPad;
  const double lastDrawn = padded ? 1 : growth_ < 1 ? 0 : std::min(reach_, range_->low + boxSize_);
  const double top = std::min(range_->high, lastDrawn);
  if (!nested_) {
    RETURN_IF_FAILED(PaintRing(kOpen, 1, outerColor));
  } else if (top < range_->high) {
    RETURN_IF_FAILED(PaintRing(kOpen, top, padded ? outerColor : paint_.stops.MeanColor()));
  }
  return top > range_->low ? PaintPeriods(top) : XPSErrorCode::kOk;
}

double RingPainter::StepsIn(double period, double top) const {
  const double shown = std::min(period + 1, top) - std::max(period, range_->low);
  return shown * std::min(growth_, reach_ / std::max(period, 1e-3));
}

XPSErrorCode RingPainter::PaintPeriods(double top) {
  const double first = std::floor(range_->low);
  const int periods = SaturateCast<int>(std::ceil(top) - first);
  double steps = 0;
  for (int i = 0; i < periods; ++i) steps += StepsIn(first + i, top);
  const double share = std::min(1.0, kMaxStepsPerPixel * boxSize_ / steps);

  for (int i = periods - 1; i >= 0 && !reachedMiddle_; --i) {
    const double outer = std::min(first + i + 1, top);
    const double inner = std::max(first + i, range_->low);
    const int count = std::max(SaturateCast<int>(std::ceil(StepsIn(first + i, top) * share)), 1);
    const XPSGradientSteps walk{outer, (inner - outer) / count, count};
    RETURN_IF_FAILED(paint_.ForEachBand(walk, kTolerance, [&](int begin, int end, const RMColorSpec& color) {
      // A period's edge is computed in one way only, so that the rings on both sides of it meet exactly.
      const double from = walk.At(begin);
      return PaintRing(nested_ && from >= range_->high ? kOpen : from, end == count ? inner : walk.At(end), color);
    }));
  }
  return XPSErrorCode::kOk;
}

XPSErrorCode RingPainter::PaintRing(std::optional<double> outer, std::optional<double> inner,
                                    const RMColorSpec& color) {
  if (reachedMiddle_) return XPSErrorCode::kOk;
  // Curves only come close to an ellipse, so one that should just miss the box is left out rather than trusted to.
  if (inner && nested_ && (*inner <= range_->low || *inner * leastRadius_ <= 0.5)) {
    inner = kOpen;
    reachedMiddle_ = true;
  }
  RETURN_IF_FAILED(paint_.SetColor(color));
  const auto ellipse = [&](std::optional<double> t) -> std::optional<PDIEllipse> {
    if (!t) return std::nullopt;
    const PDIPointD centre = ellipses_.origin + (ellipses_.centre - ellipses_.origin) * *t;
    return PDIEllipse{centre.As<float>(), (ellipses_.radii * *t).As<float>()};
  };
  return Check(rings_.PDIRfillring(paint_.graphics, paint_.box, ellipse(outer), ellipse(inner)), "PDIRfillring");
}

XPSErrorCode RingPainter::Check(PDIError error, const char* call) const {
  if (!Failed(error)) return XPSErrorCode::kOk;
  return XPSReportError(paint_.job, XPSErrorCode::kPdiError,
                        "Radial gradient brush call to %s() failed with PDI error %d (0x%0x)", call, ToNumber(error),
                        ToNumber(error));
}

class XPSRadialGradientBrush final : public XPSGradientBrush {
 public:
  XPSRadialGradientBrush(XPSJob& job, const XPSGradientBrushAttributes& attributes, GradientStopCollector stops,
                         const Ellipses& ellipses)
      : XPSGradientBrush(job, PDIBrushKind::kRadialGradient, attributes, std::move(stops)), ellipses_(ellipses) {}

 private:
  XPSErrorCode PaintGradient(const XPSGradientPaint& paint) const override {
    // Translucent rings must replace each other where they overlap. The rings carry all of the alpha, the group none.
    PDIGroupGuard group;
    if (!paint.stops.allOpaque() || (paint.alpha < 1 && !ellipses_.nested())) {
      Ref<DLColorSpace> blendSpace;
      RETURN_IF_FAILED(XPSGetDLColorSpaces(paint.job, paint.colorContext, RMRole::kBlend, blendSpace));
      RETURN_IF_FAILED(paint.SetAlpha(1));
      const PixelBox box{SaturateCast<int32_t>(paint.box.x0), SaturateCast<int32_t>(paint.box.y0),
                         SaturateCast<int32_t>(paint.box.x1) - 1, SaturateCast<int32_t>(paint.box.y1) - 1};
      const DLGroupParams rings{.blendSpace = std::move(blendSpace), .knockout = true, .isolated = false, .box = box};
      if (Failed(group.PDIRbeginGroup(paint.graphics, rings))) {
        return XPSReportError(paint.job, XPSErrorCode::kLimitExceeded, "error from PDIRbeginGroup");
      }
    }
    RETURN_IF_FAILED(RingPainter(paint, ellipses_).Paint());
    return Failed(group.PDIRendGroup()) ? XPSReportError(paint.job, XPSErrorCode::kPdiError, "error from PDIRendGroup")
                                        : XPSErrorCode::kOk;
  }

  const Ellipses ellipses_;
};

class XPSRadialGradientBrushElement final : public XPSGradientElement<XPSElementId::kRadialGradientBrush> {
  XPSErrorCode CreateBrush(XPSJob& job) override {
    const std::optional<PDIPointD> centre = XPSParseGradientPoint(attributes.center);
    const std::optional<PDIPointD> origin = XPSParseGradientPoint(attributes.gradientOrigin);
    if (!centre || !origin) {
      return XPSReportError(job, XPSErrorCode::kInvalidAttribute,
                            "RadialGradientBrush missing or incorrect Center or GradientOrigin attribute.");
    }
    const Ellipses ellipses{*origin, *centre, {attributes.radiusX.value_or(0), attributes.radiusY.value_or(0)}};
    auto brush = MakeRef<XPSRadialGradientBrush>(job.pool, job, attributes, std::move(*stops), ellipses);
    return XPSSetCreatedObject(job, *this, std::move(brush), attributes.key);
  }
};

}  // namespace

void XPSBindRadialGradientBrush(XPSMarkupBindings& bindings) {
  bindings.Bind<XPSRadialGradientBrushElement,
                XPSPropertyElement<XPSElementId::kRadialGradientBrush_Transform, XPSElementId::kRadialGradientBrush,
                                   &XPSTransformedBrushAttributes::transform>>();
}

}  // namespace inkcount
