// The linear gradient brush: parallelograms of one colour each, a whole number of pixels wide, across the clip's box.
//
// Only the steps that the box can show are walked, so the work follows the size of the box and not the number of
// periods or the length of the gradient.
#include <algorithm>
#include <cmath>
#include <optional>

#include "xpsrip/pdi/engine.h"
#include "xpsrip/xps/page/brush/gradient_brush.h"

namespace inkcount {
namespace {

constexpr float kTolerance = 0.4f;

// The bands lie side by side along the device axis on which the colour changes faster. Below, x is the coordinate along
// that axis and y the one across it.
class Bands {
 public:
  // The parameter is t0 + Dot(slope, p) at the device point p.
  Bands(const PDIBox& box, double t0, PDIPointD slope) : transposed_(std::abs(slope.x) <= std::abs(slope.y)) {
    const PDIPointD gradient = Transposed(slope);
    const PDIPoint low = Transposed(PDIPoint{box.x0, box.y0});
    const PDIPoint high = Transposed(PDIPoint{box.x1, box.y1});
    top_ = low.y;
    bottom_ = high.y;
    shift_ = static_cast<float>(-gradient.y / gradient.x * (bottom_ - top_));
    // Bands that lean by less than a pixel would be filled as their bounding rectangles, which overlap.
    if (std::abs(shift_) < 1) shift_ = 0;

    const float first = std::floor(low.x - std::max(shift_, 0.0f));
    const float last = std::ceil(high.x - std::min(shift_, 0.0f));
    direction_ = gradient.x > 0 ? 1 : -1;
    origin_ = direction_ > 0 ? first : last;
    steps_ = {t0 + Dot(gradient, {origin_, top_}), std::abs(gradient.x), static_cast<int>(last - first)};
  }

  const XPSGradientSteps& steps() const { return steps_; }

  PDIError Fill(PDIContext& graphics, int begin, int end) const {
    const float from = origin_ + static_cast<float>(direction_ * begin);
    const float to = origin_ + static_cast<float>(direction_ * end);
    const PDIPoint corners[] = {Transposed(PDIPoint{from, top_}), Transposed(PDIPoint{from + shift_, bottom_}),
                                Transposed(PDIPoint{to + shift_, bottom_}), Transposed(PDIPoint{to, top_})};
    return PDIRfillband(graphics, corners);
  }

 private:
  template <typename T>
  BasicPoint<T> Transposed(BasicPoint<T> p) const {
    return transposed_ ? BasicPoint<T>{p.y, p.x} : p;
  }

  bool transposed_;
  float top_;
  float bottom_;
  float shift_;   // Of a line of one colour, from the top to the bottom.
  float origin_;  // Where step 0 begins, on the top edge.
  int direction_;
  XPSGradientSteps steps_;
};

class XPSLinearGradientBrush final : public XPSGradientBrush {
 public:
  XPSLinearGradientBrush(XPSJob& job, const XPSGradientBrushAttributes& attributes, GradientStopCollector stops,
                         PDIPointD start, PDIPointD end)
      : XPSGradientBrush(job, PDIBrushKind::kLinearGradient, attributes, std::move(stops)), start_(start), end_(end) {}

 private:
  XPSErrorCode PaintGradient(const XPSGradientPaint& paint) const override {
    // Lines of one colour are perpendicular to the gradient's in brush space, which under a skew or unequal scales they
    // are not on the device.
    const std::optional<PDIMatrixD> toBrush = PDIRcurrentmatrixd(paint.graphics).Inverse();
    const PDIPointD axis = end_ - start_;
    if (!toBrush || !(Dot(axis, axis) > 0)) return XPSErrorCode::kOk;
    const PDIPointD perUnit = axis * (1 / Dot(axis, axis));
    const PDIPointD slope{Dot(perUnit, {toBrush->a, toBrush->b}), Dot(perUnit, {toBrush->c, toBrush->d})};
    const double t0 = Dot(perUnit, toBrush->Map({}) - start_);
    if (!slope.IsFinite() || slope == PDIPointD{} || !std::isfinite(t0)) return XPSErrorCode::kOk;

    const Bands bands(paint.box, t0, slope);
    const auto paintBand = [&](int begin, int end, const RMColorSpec& color) {
      RETURN_IF_FAILED(paint.SetColor(color));
      const PDIError error = bands.Fill(paint.graphics, begin, end);
      if (!Failed(error)) return XPSErrorCode::kOk;
      return XPSReportError(paint.job, XPSErrorCode::kPdiError,
                            "Linear gradient brush failed to setup parallelogram path, PDI error is %d (0x%0x)",
                            ToNumber(error), ToNumber(error));
    };
    const bool periodsBelowPixel = paint.spread != XPSST_SpreadMethod::kPad && bands.steps().size >= 1;
    if (periodsBelowPixel) return paintBand(0, bands.steps().count, paint.stops.MeanColor());
    return paint.ForEachBand(bands.steps(), kTolerance, paintBand);
  }

  const PDIPointD start_;
  const PDIPointD end_;
};

class XPSLinearGradientBrushElement final : public XPSGradientElement<XPSElementId::kLinearGradientBrush> {
  XPSErrorCode CreateBrush(XPSJob& job) override {
    const std::optional<PDIPointD> start = XPSParseGradientPoint(attributes.startPoint);
    const std::optional<PDIPointD> end = XPSParseGradientPoint(attributes.endPoint);
    if (!start || !end) {
      return XPSReportError(job, XPSErrorCode::kInvalidAttribute,
                            "LinearGradientBrush missing or incorrect StartPoint or EndPoint attribute.");
    }
    auto brush = MakeRef<XPSLinearGradientBrush>(job.pool, job, attributes, std::move(*stops), *start, *end);
    return XPSSetCreatedObject(job, *this, std::move(brush), attributes.key);
  }
};

}  // namespace

void XPSBindLinearGradientBrush(XPSMarkupBindings& bindings) {
  bindings.Bind<XPSLinearGradientBrushElement,
                XPSPropertyElement<XPSElementId::kLinearGradientBrush_Transform, XPSElementId::kLinearGradientBrush,
                                   &XPSTransformedBrushAttributes::transform>>();
}

}  // namespace inkcount
