// The walk along a dash pattern.
#include "xpsrip/pdi/stroke/dasher.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// In pixels. The least distance from one dash to the next is no simple fraction, so that a stretched pattern does not
// fall in step with the pixel centres and paint all of them or none.
constexpr double kBoundaryTolerance = 0.001;
constexpr double kLeastDashPitch = 0.1459;

constexpr int kMaxDashes = 1 << 19;

// Narrows [from, to] to where start + t * direction lies between low and high.
void NarrowToSlab(double start, double direction, double low, double high, double& from, double& to) {
  if (direction == 0) {
    if (start < low || start > high) from = to;
    return;
  }
  const double atLow = (low - start) / direction;
  const double atHigh = (high - start) / direction;
  from = std::clamp(std::min(atLow, atHigh), from, to);
  to = std::clamp(std::max(atLow, atHigh), from, to);
}

}  // namespace

struct PDIDasher::Segment {
  const PDIStrokeVertex& start;
  const PDIStrokeVertex& end;
  double length;
  double scale;  // pen units for each unit of the pattern
  bool isLast;

  // The vertex of a dash's end, at a distance from the start.
  PDIStrokeVertex Split(double distance) const {
    const double t = distance < length ? distance / length : 1;
    const PDIPointD direction = start.out == end.in ? end.in : PDIStrokeNormalize(start.out * (1 - t) + end.in * t);
    return {t < 0.5 ? start.at + (end.at - start.at) * t : end.at + (start.at - end.at) * (1 - t), direction,
            direction};
  }

  // The distances between which the segment lies within the box; equal when it does not.
  std::pair<double, double> Within(const PDIBoxD& box) const {
    double from = 0;
    double to = length;
    const PDIPointD direction = PDIStrokeNormalize(end.at - start.at);
    NarrowToSlab(start.at.x, direction.x, box.x0, box.x1, from, to);
    NarrowToSlab(start.at.y, direction.y, box.y0, box.y1, from, to);
    return {from, to};
  }
};

PDIDasher::PDIDasher(const PDIStrokePen& pen, const PDIDashPattern& pattern, PoolVector<PDIStrokeVertex>& dash,
                     Sink sink)
    : pen_(pen),
      pattern_(pattern),
      dash_(dash),
      sink_(sink),
      tolerance_(pen.client == RMClientKind::kHairlines ? 0 : kBoundaryTolerance / pen.pixelsPerUnit),
      dashesLeft_(kMaxDashes) {
  const double meanPitch = 2 * pattern.period() / static_cast<double>(pattern.ends().size());
  scale_ = std::max(pen.dashScale, kLeastDashPitch / pen.pixelsPerUnit / meanPitch);
}

double PDIDasher::EntryLength(size_t entry) const {
  return pattern_.ends()[entry] - (entry == 0 ? 0 : pattern_.ends()[entry - 1]);
}

// A position on a boundary belongs to the entry that begins there, even if that has no length.
PDIDasher::Cursor PDIDasher::CursorAt(double position) const {
  const std::span<const double> ends = pattern_.ends();
  position = std::fmod(position, pattern_.period());
  if (!(position > 0)) return {0, ends[0]};
  auto end = std::lower_bound(ends.begin(), ends.end(), position);
  if (*end == position) ++end;
  return {static_cast<size_t>(end - ends.begin()), *end - position};
}

PDIError PDIDasher::PDIStrokeDashSubpath(const PDIStrokeSubpath& subpath, bool& endsInDash) {
  const std::span<const PDIStrokeVertex> vertices = subpath.vertices;
  RETURN_IF_FAILED(Start(subpath));
  for (size_t i = 1; i < vertices.size(); ++i) {
    Segment segment{vertices[i - 1], vertices[i], Length(vertices[i].at - vertices[i - 1].at), scale_,
                    i + 1 == vertices.size()};
    if (pattern_.mode() == PDIDashMode::kFitSegments && segment.length > 0) {
      const double periods = segment.length / (pattern_.period() * scale_);
      segment.scale *= periods / std::ceil(periods);
    }
    RETURN_IF_FAILED(AddSegment(segment));
  }

  // A dash that begins at the very end shows only on a single straight line of XPS.
  const bool justBegun = dash_.size() == 1 && Length(dash_[0].at - vertices.back().at) <= tolerance_;
  endsInDash = cursor_.inDash() && (!justBegun || (pen_.isXPS() && vertices.size() == 2));
  return endsInDash ? EndDash(vertices.back(), subpath.closed ? PDILineCap::kFlat : pen_.endCap) : PDIError::kOk;
}

PDIError PDIDasher::Start(const PDIStrokeSubpath& subpath) {
  cursor_ = CursorAt(pattern_.phase());
  dash_.clear();
  startCap_ = pen_.dashCap;
  const std::span<const PDIStrokeVertex> first = subpath.vertices.first(1);

  if (!cursor_.inDash()) {
    // A line that starts just as a dash ends keeps its start cap, on a dash without length.
    constexpr double kSamePhase = 1e-6;
    const bool dashJustEnded = std::abs(pattern_.phase() - EntryLength(pattern_.count() - 1)) < kSamePhase;
    if (!pen_.isXPS() || pen_.startCap == PDILineCap::kFlat || !dashJustEnded) return PDIError::kOk;
    return sink_({first, pen_.startCap, pen_.dashCap});
  }

  if (!subpath.closed) {
    if (pattern_.phase() == 0 || pattern_.count() > 1) startCap_ = pen_.startCap;
  } else if (!pen_.isXPS() && cursor_.remaining < EntryLength(cursor_.entry)) {
    startCap_ = PDILineCap::kFlat;
  }
  return PDIMemoryStatus(dash_.Append(first));
}

PDIError PDIDasher::AddSegment(const Segment& segment) {
  const auto [from, to] = segment.Within(pen_.reach);
  RETURN_IF_FAILED(Jump(segment, 0, from));
  if (from < to) RETURN_IF_FAILED(Walk(segment, from, to));
  RETURN_IF_FAILED(Jump(segment, to, segment.length));
  return cursor_.inDash() && !segment.isLast ? PassVertex(segment.end) : PDIError::kOk;
}

PDIError PDIDasher::Walk(const Segment& segment, double from, double to) {
  // Counted from `from`, which may be too large for a dash's length to add anything to it.
  double walked = 0;
  while (walked + cursor_.remaining * segment.scale < to - from + tolerance_) {
    walked += cursor_.remaining * segment.scale;
    const PDIStrokeVertex boundary = segment.Split(from + walked);
    if (cursor_.inDash()) {
      const bool endsLine = segment.isLast && from + walked >= segment.length - tolerance_;
      RETURN_IF_FAILED(EndDash(boundary, endsLine ? pen_.endCap : pen_.dashCap));
    } else if (!dash_.Push(boundary)) {
      return PDIError::kOutOfMemory;
    }
    cursor_.entry = (cursor_.entry + 1) % pattern_.ends().size();
    cursor_.remaining = EntryLength(cursor_.entry);
  }
  cursor_.remaining -= (to - from - walked) / segment.scale;
  return PDIError::kOk;
}

// Passes a stretch that cannot be seen, and neither can the ends of the dashes that are cut at its borders.
PDIError PDIDasher::Jump(const Segment& segment, double from, double to) {
  const double distance = (to - from) / segment.scale;
  if (distance <= cursor_.remaining) {
    cursor_.remaining -= distance;
    return PDIError::kOk;
  }
  if (cursor_.inDash()) {
    const bool unseen = from == 0 && dash_.size() == 1 && dash_[0].at == segment.start.at;
    if (!unseen) RETURN_IF_FAILED(EndDash(segment.Split(from), PDILineCap::kFlat));
    dash_.clear();
  }
  startCap_ = pen_.dashCap;
  cursor_ = CursorAt(pattern_.ends()[cursor_.entry] - cursor_.remaining + distance);
  return PDIMemoryStatus(!cursor_.inDash() || dash_.Push(segment.Split(to)));
}

// A dash that begins at a vertex has no join there, and sets out along the next segment.
PDIError PDIDasher::PassVertex(const PDIStrokeVertex& vertex) {
  if (dash_.size() == 1 && Length(dash_[0].at - vertex.at) <= tolerance_) dash_.clear();
  return PDIMemoryStatus(dash_.Push(vertex));
}

PDIError PDIDasher::EndDash(const PDIStrokeVertex& end, PDILineCap cap) {
  dash_.pool().work().Charge(cost::kPolygon);
  if (dashesLeft_-- <= 0 || !dash_.Push(end)) return PDIError::kOutOfMemory;
  const PDIError status = sink_({dash_.span(), std::exchange(startCap_, pen_.dashCap), cap});
  dash_.clear();
  return status;
}

}  // namespace inkcount
