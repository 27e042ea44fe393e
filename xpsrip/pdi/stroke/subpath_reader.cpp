// Vertices from lines and curves.
#include "xpsrip/pdi/stroke/subpath_reader.h"

#include <algorithm>
#include <cmath>

#include "xpsrip/pdi/path/flatten.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// In pixels; a shorter segment has no direction to speak of.
constexpr double kShortestSegment = 0.001;

// A piece of a curve keeps its tangents while they differ by less than 30 degrees, and while its normals, drawn out to
// one and a half times the pen's radius, do not meet.
constexpr double kSmoothCosine = 0.866;
constexpr double kFoldMargin = 1.5;

// A few kilobytes of huge curves could otherwise ask for gigabytes.
constexpr size_t kMaxVertices = size_t{1} << 21;

bool IsDrawn(const PDIPathSegment& segment) { return segment.verb != PDIPathVerb::kMove && segment.stroked(); }

}  // namespace

PDISubpathReader::PDISubpathReader(const PDIStrokePen& pen, const PDIPath& path, const PDIBoxD& interest,
                                   PoolVector<PDIStrokeVertex>& vertices)
    : pen_(pen), next_(path.begin()), end_(path.end()), interest_(interest), vertices_(vertices) {}

// In line, with the next, as they run for every vertex of every stroke.
[[gnu::always_inline]] inline PDIPointD PDISubpathReader::PenDirection(PDIPointD deviceDirection) const {
  return PDIStrokeNormalize(pen_.userSpace ? pen_.toPen.MapDistance(deviceDirection) : deviceDirection);
}

[[gnu::always_inline]] inline PDIError PDISubpathReader::Add(const PDIStrokeVertex& vertex) {
  const bool allowed = vertices_.size() < kMaxVertices && vertices_.pool().work().Spend(cost::kVertex);
  return PDIMemoryStatus(allowed && vertices_.Push(vertex));
}

PDIError PDISubpathReader::Next(PDIStrokeSubpath& subpath) {
  subpath = {};
  for (; next_ != end_ && !IsDrawn(*next_); ++next_) current_ = (*next_).end();
  if (next_ == end_) return PDIError::kOk;

  const PDIPoint start = current_;
  vertices_.clear();
  RETURN_IF_FAILED(Add({pen_.ToPen(start.As<double>())}));
  for (bool ended = false; !ended && next_ != end_ && IsDrawn(*next_); ++next_) {
    const PDIPathSegment segment = *next_;
    subpath.forbidsMiters |= segment.flags.has(PDIFigureFlag::kNoMiter);
    ended = segment.closes();
    subpath.closed = ended && ReturnsTo(segment, start);
    RETURN_IF_FAILED(AddSegment(segment, subpath.closed ? start : segment.end()));
  }
  subpath.vertices = vertices_.span();
  return PDIError::kOk;
}

// After a segment that was not stroked, the closing line of a hairline may lead elsewhere than to its subpath's start,
// and then it is drawn where it leads.
bool PDISubpathReader::ReturnsTo(const PDIPathSegment& closing, PDIPoint start) const {
  return pen_.client != RMClientKind::kHairlines || AreNear(closing.end(), start, kShortestSegment);
}

PDIError PDISubpathReader::AddSegment(const PDIPathSegment& segment, PDIPoint lineEnd) {
  if (segment.verb == PDIPathVerb::kCurve) return AddCurve(segment.CurveFrom(current_));
  return AddLine(lineEnd);
}

PDIError PDISubpathReader::AddLine(PDIPoint end) {
  if (AreNear(end.As<double>(), current_.As<double>(), kShortestSegment)) return PDIError::kOk;
  const PDIPointD direction = PenDirection(end.As<double>() - current_.As<double>());
  current_ = end;
  vertices_.back().out = direction;
  vertices_.back().outKind = PDIStrokeVertexKind::kLine;
  return Add({pen_.ToPen(end.As<double>()), direction, direction});
}

PDIError PDISubpathReader::AddCurve(const PDICubic& curve) {
  const PDIPointD direction = PDIBezierStartDirection(curve);
  if (direction == PDIPointD{}) return PDIError::kOk;
  current_ = curve.end.As<float>();
  vertices_.back().out = PenDirection(direction);
  vertices_.back().outKind = PDIStrokeVertexKind::kCurveStart;
  return PDIBezierFlatten(curve, pen_.flatness, interest_,
                          [this](PDIPointD point, PDIPointD tangent) { return AddCurvePoint(point, tangent); });
}

// A piece that is not smooth is stroked as a straight line, with round joins at its ends.
PDIError PDISubpathReader::AddCurvePoint(PDIPointD point, PDIPointD direction) {
  PDIStrokeVertex& previous = vertices_.back();
  const PDIPointD tangent = direction == PDIPointD{} ? previous.out : PenDirection(direction);
  PDIStrokeVertex vertex{pen_.ToPen(point), tangent, tangent, PDIStrokeVertexKind::kInsideCurve,
                         PDIStrokeVertexKind::kInsideCurve};

  const PDIPointD chord = vertex.at - previous.at;
  const double advance = std::min(Dot(chord, previous.out), Dot(chord, tangent));
  const bool folds = kFoldMargin * pen_.halfWidth * std::abs(Cross(previous.out, tangent)) >= advance;
  if (folds || Dot(previous.out, tangent) < kSmoothCosine) {
    if (Length(chord) * pen_.pixelsPerUnit > kShortestSegment) previous.out = PDIStrokeNormalize(chord);
    vertex.in = previous.out;
  }
  return Add(vertex);
}

}  // namespace inkcount
