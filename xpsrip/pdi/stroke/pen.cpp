// Resolving a line style against a matrix.
#include "xpsrip/pdi/stroke/pen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace inkcount {
namespace {

// Half widths in pixels: XPS draws no line thinner than the first, and a hairline is what lies below the second.
constexpr double kLeastXPSHalfWidth = 0.5;
constexpr double kHairlineHalfWidth = 0.3;

// Whether the matrix turns a circle into anything but a circle.
bool IsSkewed(const PDIMatrixD& m) {
  const double tolerance = std::max({std::abs(m.a), std::abs(m.b), std::abs(m.c), std::abs(m.d)}) / 65536;
  const PDIPointD xAxis{m.a, m.b};
  const PDIPointD yAxis{m.c, m.d};
  return std::abs(Dot(xAxis, yAxis)) > tolerance || std::abs(Dot(xAxis, xAxis) - Dot(yAxis, yAxis)) > tolerance;
}

PDILineJoin ResolveJoin(const PDILineStyle& style) {
  if (style.join != PDILineJoin::kLikeDashCap) return style.join;
  if (style.dashCap == PDILineCap::kFlat) return PDILineJoin::kThroughCentre;
  return style.dashCap == PDILineCap::kRound ? PDILineJoin::kRound : PDILineJoin::kLikeDashCap;
}

double DeviceHalfWidth(double halfWidth, RMClientKind client) {
  if (client == RMClientKind::kXPS) return std::max(halfWidth, kLeastXPSHalfWidth);
  return client == RMClientKind::kHairlines && halfWidth < kHairlineHalfWidth ? 0 : halfWidth;
}

}  // namespace

std::optional<PDIStrokePen> PDIStrokePen::From(const PDIStrokeSetup& setup) {
  const PDILineStyle& style = setup.style;
  if (!setup.matrix.IsFinite() || !std::isfinite(style.width)) return std::nullopt;

  PDIStrokePen pen;
  pen.client = setup.client;
  pen.pixelRule = setup.pixelRule;
  pen.join = ResolveJoin(style);
  pen.dashCap = style.dashCap;
  pen.startCap = pen.isXPS() ? style.startCap : style.dashCap;
  pen.endCap = pen.isXPS() ? style.endCap : style.dashCap;
  pen.flatness = setup.flatness;

  const PDIMatrixD matrix = setup.matrix.As<double>();
  const double scale = Length(PDIPointD{matrix.a, matrix.b});
  pen.halfWidth = std::abs(style.width) / 2.0;
  pen.userSpace = IsSkewed(matrix);
  if (pen.userSpace) {
    if (!setup.matrix.Inverse() || pen.halfWidth == 0) return std::nullopt;
    pen.toDevice = matrix;
    pen.toPen = matrix.Inverse().value_or(PDIMatrixD{});
    pen.pixelsPerUnit = std::max(scale, Length(PDIPointD{matrix.c, matrix.d}));
    if (pen.isXPS()) pen.halfWidth = std::max(pen.halfWidth, kLeastXPSHalfWidth / scale);
  } else {
    pen.dashScale = scale;
    pen.halfWidth = DeviceHalfWidth(pen.halfWidth * scale, pen.client);
  }

  // No miter is as long as this, so a limit that is not finite may as well be it.
  constexpr double kNoMiterLimit = 1e9;
  const double miterLimit = std::abs(style.miterLimit) < kNoMiterLimit ? std::abs(style.miterLimit) : kNoMiterLimit;
  pen.miterLength = miterLimit * pen.halfWidth;

  // The corners of a clipped miter or of a square cap lie furthest from the line.
  pen.visible = setup.visible;
  pen.reach = pen.toPen.MapBox(setup.visible).Grown(pen.miterLength + std::numbers::sqrt2 * pen.halfWidth);
  return pen;
}

}  // namespace inkcount
