// Preparation sorts, so that a gradient of many stops costs n log n once and log n for each band.
#include "xpsrip/xps/page/brush/gradient_stops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/page/color/color_manager.h"

namespace inkcount {
namespace {

// The open ends of the padding segments on either side of the gradient.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

bool IsRgb(const XPSGradientStop& stop) {
  return stop.color.id == RMColorSpaceId::kSRGB || stop.color.id == RMColorSpaceId::kScRGB;
}

// Gives `space` the id and role of the space of interpolation: the blend space when every stop names a profile.
XPSErrorCode ChooseSpace(XPSJob& job, RMInfo& context, std::span<const XPSGradientStop> stops, XPSST_ClrIntMode mode,
                         RMColorSpec& space) {
  // These hold as soon as one stop is sRGB or scRGB, and then the mode decides between the two.
  // With no such stop the mode is ignored.
  RMRole role = RMRole::kComparison;
  RMColorSpaceId id =
      mode == XPSST_ClrIntMode::kSRgbLinearInterpolation ? RMColorSpaceId::kSRGB : RMColorSpaceId::kScRGB;
  if (std::none_of(stops.begin(), stops.end(), IsRgb)) {
    role = RMRole::kBlend;
    if (const XPSErrorCode code = XPSGetColorSpace(job, context, role, id); Failed(code)) {
      return XPSReportError(job, code, "Failed to retrieve blend color space for gradient stop interpolation");
    }
  }
  if (const RMStatus status = RMColorSpecSet(space, id, &context, role); Failed(status)) {
    return XPSReportError(job, XPSMapRMError(status), "Failed to create a RMColorSpec for gradient stop interpolation");
  }
  return XPSErrorCode::kOk;
}

// Works on a copy, so a failed conversion leaves `color` as it was. A colour that already has the
// id is left untouched, role included.
XPSErrorCode Convert(XPSJob& job, RMInfo& context, const RMColorSpec& space, RMColorSpec& color) {
  if (color.id == space.id) return XPSErrorCode::kOk;
  RMColorSpec converted = space;
  if (const XPSErrorCode code = XPSColorConv(job, context, color, converted); Failed(code)) {
    return XPSReportError(job, code, "Failed to convert gradient stop to a the interpolation color space");
  }
  // Everything but the alpha and the components is taken from `space`, so that the converted stops
  // agree in how they describe their space.
  color = space;
  color.alpha = converted.alpha;
  color.components = converted.components;
  // The comparison role only served the conversion; from here on this is a colour like those of the markup.
  if (color.spaceType == RMRole::kComparison) color.spaceType = RMRole::kSource;
  return XPSErrorCode::kOk;
}

// Moves a stop along the line to its neighbour.
void MoveTo(XPSGradientStop& stop, const XPSGradientStop& neighbour, double offset) {
  // Also keeps the division from meeting two equal offsets, as when two stops stand at 0.
  // Otherwise a stop at -0.5 with its neighbour at 0.5 moves to 0 with a fraction of 0.5 / 1, half
  // of each colour.
  if (stop.offset == offset) return;
  stop.color = XPSMixColors(stop.color, neighbour.color, (offset - stop.offset) / (neighbour.offset - stop.offset));
  stop.offset = offset;
}

}  // namespace

RMColorSpec XPSMixColors(const RMColorSpec& from, const RMColorSpec& to, double fraction) {
  RMColorSpec mixed = from;
  XPSMixColorValues(from, to, fraction, mixed);
  return mixed;
}

void XPSMixColorValues(const RMColorSpec& from, const RMColorSpec& to, double fraction, RMColorSpec& mixed) {
  // Put this way round, a fraction that is not a number gives 0, where std::clamp would let it
  // through.
  const double weight = fraction > 0 ? std::min(fraction, 1.0) : 0;
  const auto mix = [weight](double a, double b) { return static_cast<float>(a + (b - a) * weight); };
  mixed.alpha = mix(from.alpha, to.alpha);
  for (int c = 0; c < from.count; ++c) mixed.components[c] = mix(from.components[c], to.components[c]);
}

bool GradientStopCollector::Add(const RMColorSpec& color, double offset) {
  // The sequence is the count of inner stops so far. It is compared among inner stops alone, so
  // what the outer ones get does not matter.
  const XPSGradientStop stop{color, offset, static_cast<uint32_t>(inner_.size())};
  // One stop stands at each end: of those at or below 0 the last of the largest offsets, of those at or above 1 the
  // first of the smallest.
  if (offset > 0 && offset < 1) return inner_.Push(stop);
  // The strict comparison here keeps the first of equals, and the one below keeps the last: 1.5,
  // 1.2, 1.2 leaves the first 1.2, while -0.5, 0, 0 leaves the second 0.
  if (offset >= 1) {
    if (!high_ || offset < high_->offset) high_ = stop;
  } else if (!low_ || offset >= low_->offset) {
    low_ = stop;
  }
  return true;
}

// Reserves two places beyond the inner stops, which is enough: one stop may be added in front, and
// one behind, either `high_` or a copy of the last colour at 1. False means no memory.
bool GradientStopCollector::Arrange(PoolVector<XPSGradientStop>& stops) const {
  if (!stops.Reserve(inner_.size() + 2) || !stops.Append(inner_.span())) return false;
  // std::sort does not keep equals in order, so the sequence has to.
  std::sort(stops.begin(), stops.end(), [](const XPSGradientStop& a, const XPSGradientStop& b) {
    return std::tie(a.offset, a.sequence) < std::tie(b.offset, b.sequence);
  });
  // Of several stops at one offset, the first and the last make the edge.
  size_t kept = 0;
  for (size_t i = 0; i < stops.size(); ++i) {
    // When the last two kept share this offset, the later of them is overwritten. Offsets 0.3,
    // 0.5, 0.5, 0.5, 0.7 become 0.3, the first 0.5, the last 0.5, and 0.7.
    if (kept >= 2 && stops[kept - 2].offset == stops[i].offset) --kept;
    stops[kept++] = stops[i];
  }
  stops.truncate(kept);

  if (high_ && (stops.empty() || stops.back().offset < 1)) stops.pushReserved(*high_);
  // `high_` has to be in by now: when it is the sole stop, its colour is copied to 0. The new stop
  // is pushed at the back and rotated to the front.
  if (stops.empty() || stops.front().offset > 0) {
    stops.pushReserved(low_ ? *low_ : XPSGradientStop{stops.front().color, 0});
    std::rotate(stops.begin(), stops.end() - 1, stops.end());
  }
  // Leaves at least two stops even if one was defined, which the use of stops[1] in the
  // preparation and the search in SegmentAt depend on.
  if (stops.back().offset < 1) stops.pushReserved({stops.back().color, 1});
  return true;
}

XPSErrorCode GradientStopCollector::XPSGradientStopCollectorPreprocess(XPSJob& job, RMInfo& context,
                                                                       XPSST_ClrIntMode mode) {
  if (preparedIn_ == &context) return XPSErrorCode::kOk;
  // Everything that can fail is done on this local vector, so a failure leaves the earlier
  // preparation whole. The collected stops stay unconverted, ready to be prepared again for
  // another context.
  PoolVector<XPSGradientStop> stops(job.pool);
  if (!Arrange(stops)) return XPSReportOutOfMemory(job);
  RMColorSpec space;
  RETURN_IF_FAILED(ChooseSpace(job, context, stops.span(), mode, space));
  for (XPSGradientStop& stop : stops) RETURN_IF_FAILED(Convert(job, context, space, stop.color));

  const auto allHaveAlpha = [&](float alpha) {
    return std::all_of(stops.begin(), stops.end(),
                       [=](const XPSGradientStop& stop) { return stop.color.alpha == alpha; });
  };
  // Still true after the ends are moved, because mixing two equal alphas gives that alpha again.
  allTransparent_ = allHaveAlpha(0);
  allOpaque_ = allHaveAlpha(1);
  // Comes after the conversion, since mixing needs both colours in one space. With stops at -1 and
  // 2, the first moves a third of the way to 0; the second then moves half of the way from 2 to 0,
  // reaching 1 on the same line.
  MoveTo(stops.front(), stops[1], 0);
  MoveTo(stops.back(), stops[stops.size() - 2], 1);
  stops_ = std::move(stops);
  preparedIn_ = Ref<RMInfo>(&context);
  return XPSErrorCode::kOk;
}

// The segment points into the prepared stops, so it must not outlive the next preparation.
XPSGradientSegment GradientStopCollector::SegmentAt(double t, XPSST_SpreadMethod spread) const {
  if (spread == XPSST_SpreadMethod::kPad) {
    if (t < 0) return {-kInfinity, 0, &stops_.front().color, &stops_.front().color};
    if (t >= 1) return {1, kInfinity, &stops_.back().color, &stops_.back().color};
  }
  const double period = std::floor(t);
  // An odd negative period leaves a remainder of -1, so the test is against 0 and not for 1. At t
  // = 1.25 the period is 1 and the offset 0.75.
  const bool reversed = spread == XPSST_SpreadMethod::kReflect && std::fmod(period, 2) != 0;
  const double offset = reversed ? 1 - (t - period) : t - period;
  // The first and last stops are left out of the search, so the result always has a stop before it
  // and can always be dereferenced. At an offset shared by two stops the search passes both, and
  // the colour after the edge counts.
  const XPSGradientStop& after =
      *std::upper_bound(stops_.begin() + 1, stops_.end() - 1, offset,
                        [](double at, const XPSGradientStop& stop) { return at < stop.offset; });
  const XPSGradientStop& before = *(&after - 1);
  // Mirrored, the later stop comes first: for t = 1.25 between stops at 0.5 and 1, the segment
  // runs from 1 to 1.5.
  if (reversed) return {period + 1 - after.offset, period + 1 - before.offset, &after.color, &before.color};
  return {period + before.offset, period + after.offset, &before.color, &after.color};
}

// Colours count by their alpha. Between two stops both are linear, and Simpson's rule is exact for their product.
RMColorSpec GradientStopCollector::MeanColor() const {
  stops_.pool().work().Charge(stops_.size() * cost::kGradientStop);
  double alpha = 0;
  std::array<double, kMaxColorChannels> sums{};
  for (size_t i = 1; i < stops_.size(); ++i) {
    const RMColorSpec& a = stops_[i - 1].color;
    const RMColorSpec& b = stops_[i].color;
    const double length = stops_[i].offset - stops_[i - 1].offset;
    alpha += length * (a.alpha + b.alpha) / 2;
    for (int c = 0; c < a.count; ++c) {
      // From an opaque 1 to a transparent 0 over the whole length this adds 1 x 2 / 6, a third.
      // The alpha adds a half, so the mean component is two thirds and not the plain average of a
      // half.
      sums[c] +=
          length * (a.components[c] * (2.0 * a.alpha + b.alpha) + b.components[c] * (a.alpha + 2.0 * b.alpha)) / 6;
    }
  }
  RMColorSpec mean = stops_.front().color;
  // Summed lengths may miss 1 by rounding, and an opaque gradient must stay exactly opaque. With
  // an alpha of 0 the components of the first stop remain, as there is nothing to divide by.
  mean.alpha = allOpaque_ ? 1 : static_cast<float>(alpha);
  for (int c = 0; c < mean.count && alpha > 0; ++c) mean.components[c] = static_cast<float>(sums[c] / alpha);
  return mean;
}

}  // namespace inkcount
