/*
 * Reads path commands and point lists and replays them on the engine's current path. CommandReader
 * takes one command letter at a time, and its append methods consume the arguments up to the next
 * one. It tracks the current point, the figure's start and the last control point itself, since
 * relative coordinates, closing and smooth curves depend on them. Whole geometries go through
 * XPSAbbrGeometryToPath, which moves the finished path into the geometry; segment elements use the
 * append methods directly and leave the path in place.
 */
#include "xpsrip/xps/page/geometry/abbreviated.h"

#include <array>
#include <cmath>
#include <optional>

#include "xpsrip/base/scope_guard.h"
#include "xpsrip/pdi/ops/path_ops.h"
#include "xpsrip/xps/page/geometry/arc.h"
#include "xpsrip/xps/page/geometry/scanner.h"

namespace inkcount {
namespace {

XPSErrorCode FromEngine(PDIError error) { return Failed(error) ? XPSErrorCode::kPdiError : XPSErrorCode::kOk; }

// Flags and the fill rule are read as integers.
bool IsSet(float flag) { return std::abs(flag) >= 1; }

class CommandReader {
 public:
  CommandReader(PDIContext& context, std::string_view text) : context_(context), scanner_(text) {}

  XPSErrorCode XPSParseAbbreviatedGeometry(PDIFillRule& fillRule) {
    const char first = scanner_.peek();
    // Only a capital F will do, while M may have either case. Blank text passes, and the loop
    // below then does nothing.
    if (first != 'F' && ToUpper(first) != 'M' && !scanner_.atEnd()) return XPSErrorCode::kInvalidTag;
    for (char letter; (letter = scanner_.NextCommand()) != '\0';) {
      const char command = ToUpper(letter);
      relative_ = letter != command;
      // After a Z, drawing goes on from the start of the closed figure, and the engine needs a new
      // figure for it. In "M 1,1 L 5,1 Z L 5,5" the last line runs from 1,1.
      if (previous_ == 'Z' && command != 'M') RETURN_IF_FAILED(BeginFigure());
      RETURN_IF_FAILED(Execute(command, fillRule));
      previous_ = command;
    }
    return XPSErrorCode::kOk;
  }

  XPSErrorCode XPSLinesAppend() {
    RETURN_IF_FAILED(ForEachSegment<1>([&](const auto& p) { return PDIRlinetods(context_, p[0]); }));
    // Lines are stricter than curves: an odd number left over is an error here, while the curve
    // methods ignore an incomplete last group.
    return scanner_.atEndOfArguments() ? XPSErrorCode::kOk : XPSErrorCode::kInvalidValue;
  }

  XPSErrorCode XPSCurvesAppend() {
    return ForEachSegment<3>([&](const auto& p) { return CurveTo(p[0], p[1], p[2]); });
  }

  XPSErrorCode XPSQuadCurvesAppend() {
    return ForEachSegment<2>([&](const auto& p) { return PDIRquadcurvetods(context_, p[0], p[1]); });
  }

 private:
  XPSErrorCode Execute(char command, PDIFillRule& fillRule) {
    switch (command) {
      case 'F': {
        // An F without a number counts as 0, the even-odd rule.
        const bool nonZero = IsSet(scanner_.NextNumber().value_or(0));
        // The rule of the first figure is that of the whole geometry.
        if (PDIRcurrentpath(context_).empty()) fillRule = nonZero ? PDIFillRule::kNonZero : PDIFillRule::kEvenOdd;
        return XPSErrorCode::kOk;
      }
      // The callback draws nothing; the loop only moves the current point. Of several pairs,
      // therefore, just the last position opens a figure.
      case 'M': RETURN_IF_FAILED(ForEachSegment<1>([](const auto&) { return PDIError::kOk; })); return BeginFigure();
      case 'L': return XPSLinesAppend();
      case 'H': return AppendAxisLines(&PDIPoint::x);
      case 'V': return AppendAxisLines(&PDIPoint::y);
      case 'C': return XPSCurvesAppend();
      case 'S': return XPSSmoothCurvesAppend();
      case 'Q': return XPSQuadCurvesAppend();
      case 'A': return AppendArcs();
      case 'Z': return CloseFigure();
      default: return XPSErrorCode::kOk;
    }
  }

  PDIPoint Absolute(PDIPoint point) const { return relative_ ? current_ + point : point; }

  // Hands every N pairs, made absolute, to `add`; the last of them becomes the current point.
  template <size_t N, typename Add>
  XPSErrorCode ForEachSegment(Add add) {
    // The result starts as a failure and turns to success after one whole group. For cubics, two
    // pairs give kInvalidValue, while five give one curve and drop the last two pairs.
    for (XPSErrorCode result = XPSErrorCode::kInvalidValue;; result = XPSErrorCode::kOk) {
      std::array<PDIPoint, N> points;
      for (PDIPoint& point : points) {
        const std::optional<PDIPoint> pair = scanner_.NextPair();
        if (!pair) return result;
        point = Absolute(*pair);
      }
      RETURN_IF_FAILED(FromEngine(add(points)));
      // Updated only after the segment is added, so all points of a relative curve are measured
      // from its start, and the callback still sees that start in current_.
      current_ = points.back();
    }
  }

  XPSErrorCode BeginFigure() {
    figureStart_ = current_;
    return FromEngine(PDIRmovetods(context_, current_));
  }

  XPSErrorCode CloseFigure() {
    // Closing a figure that has no segments yet is ignored.
    if (!XPSPathHasSegments(context_)) return XPSErrorCode::kOk;
    current_ = figureStart_;
    return FromEngine(PDIRclosepath(context_));
  }

  XPSErrorCode AppendAxisLines(float PDIPoint::*axis) {
    std::optional<float> value = scanner_.NextNumber();
    if (!value) return XPSErrorCode::kInvalidValue;
    for (; value; value = scanner_.NextNumber()) {
      // The other coordinate stays as it is, and relative values add up: from x = 10, "h 5 5"
      // draws to 15 and then 20.
      current_.*axis = relative_ ? current_.*axis + *value : *value;
      RETURN_IF_FAILED(FromEngine(PDIRlinetods(context_, current_)));
    }
    return XPSErrorCode::kOk;
  }

  PDIError CurveTo(PDIPoint first, PDIPoint second, PDIPoint end) {
    lastControl_ = second;
    return PDIRcurvetods(context_, first, second, end);
  }

  XPSErrorCode XPSSmoothCurvesAppend() {
    // Unless a cubic came just before, the first control point must coincide with the current
    // point; setting both equal makes the reflection below yield that. After a cubic to 10,10 with
    // second control point 8,6, the reflection is 12,14.
    if (previous_ != 'C' && previous_ != 'S') lastControl_ = current_;
    return ForEachSegment<2>([&](const auto& p) { return CurveTo(current_ + (current_ - lastControl_), p[0], p[1]); });
  }

  XPSErrorCode AppendArcs() {
    do {
      const std::optional<PDIPoint> radii = scanner_.NextPair();
      const std::optional<float> rotation = scanner_.NextNumber();
      const std::optional<float> large = scanner_.NextNumber();
      const std::optional<float> clockwise = scanner_.NextNumber();
      const std::optional<PDIPoint> end = scanner_.NextPair();
      // An incomplete arc is an error even after complete ones, unlike an incomplete curve.
      if (!radii || !rotation || !large || !clockwise || !end) return XPSErrorCode::kInvalidValue;
      // The arc record holds only the end, so moving the current point first loses nothing that is
      // handed on.
      current_ = Absolute(*end);
      const XPSArc arc = {current_, *radii, *rotation, IsSet(*large), IsSet(*clockwise)};
      RETURN_IF_FAILED(FromEngine(XPSArcToCurves(context_, arc)));
    } while (!scanner_.atEndOfArguments());
    return XPSErrorCode::kOk;
  }

  PDIContext& context_;
  XPSGeometryScanner scanner_;
  char previous_ = '\0';  // In upper case.
  bool relative_ = false;
  PDIPoint current_;
  PDIPoint figureStart_;
  PDIPoint lastControl_;  // The second control point of the latest cubic.
};

}  // namespace

XPSErrorCode XPSSegmentsAppend(PDIContext& context, XPSSegmentKind kind, std::string_view points) {
  // A fresh reader is not in relative mode, so these points are taken as absolute.
  CommandReader reader(context, points);
  if (kind == XPSSegmentKind::kLine) return reader.XPSLinesAppend();
  return kind == XPSSegmentKind::kCubic ? reader.XPSCurvesAppend() : reader.XPSQuadCurvesAppend();
}

XPSErrorCode XPSGeometryTakePath(PDIContext& context, XPSGeometry& geometry) {
  const PDIError error = geometry.outline.PDIPathCopy(PDIRcurrentpath(context));
  // The scratch path is emptied even if the copy failed.
  PDIRnewpath(context);
  return Failed(error) ? XPSErrorCode::kOutOfMemory : XPSErrorCode::kOk;
}

XPSErrorCode XPSAbbrGeometryToPath(PDIContext& context, std::string_view text, XPSGeometry& geometry) {
  PDIRnewpath(context);
  // Parsing can stop halfway, and the guard then clears the half-built path. After a success the
  // path is already empty and clearing it again changes nothing.
  const ScopeGuard emptyPath([&] { PDIRnewpath(context); });
  // Without an F the geometry keeps the fill rule it came with.
  RETURN_IF_FAILED(CommandReader(context, text).XPSParseAbbreviatedGeometry(geometry.fillRule));
  return XPSGeometryTakePath(context, geometry);
}

}  // namespace inkcount
