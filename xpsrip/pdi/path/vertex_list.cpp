// Building polygons, and telling rectangles among them.
#include "xpsrip/pdi/path/vertex_list.h"

#include <algorithm>
#include <array>

#include "xpsrip/pdi/path/fixed.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

bool IsMonotone(float a, float b, float c) { return (a < b && b < c) || (a > b && b > c); }

// How many ops from `first` on are lines, one after another.
size_t LinesFrom(std::span<const PDIPathOp> ops, size_t first) {
  const auto end =
      std::find_if(ops.begin() + first, ops.end(), [](PDIPathOp op) { return op.verb != PDIPathVerb::kLine; });
  return static_cast<size_t>(end - ops.begin()) - first;
}

}  // namespace

void PDIVertexList::Clear() {
  points_.clear();
  figureStarts_.clear();
  box_ = {};
  MoveTo({});
}

void PDIVertexList::MoveTo(PDIPoint p) {
  pendingStart_ = p;
  inFigure_ = false;
}

inline bool PDIVertexList::MakesLastPointRedundant(PDIPoint next) const {
  const PDIPoint last = points_.back();
  const PDIPoint before = points_[points_.size() - 2];
  // Mostly the next point shares no coordinate with the last, and then only a repeat of the point before can make the
  // last one redundant.
  if (last.x != next.x && last.y != next.y) return last == before;
  return last == next || last == before ||
         (before.x == last.x && last.x == next.x && IsMonotone(before.y, last.y, next.y)) ||
         (before.y == last.y && last.y == next.y && IsMonotone(before.x, last.x, next.x));
}

PDIError PDIVertexList::LineTo(PDIPoint p) { return AddLines({&p, 1}); }

// The work and the room for a whole run are taken at once: this runs for every vertex of every fill.
PDIError PDIVertexList::AddLines(std::span<const PDIPoint> ends) {
  if (ends.empty()) return PDIError::kOk;
  if (!points_.pool().work().Spend(ends.size() * cost::kVertex) || !points_.ReserveMore(ends.size() + 1)) {
    return PDIError::kOutOfMemory;
  }
  if (!inFigure_) {
    if (!figureStarts_.Push(points_.size())) return PDIError::kOutOfMemory;
    if (empty()) box_ = PDIBox::Around(pendingStart_);
    box_.Include(pendingStart_);
    points_.pushReserved(pendingStart_);
    inFigure_ = true;
  } else if (MakesLastPointRedundant(ends.front())) {
    points_.pop_back();
  }
  points_.pushReserved(ends.front());
  box_.Include(ends.front());
  for (const PDIPoint p : ends.subspan(1)) {
    if (MakesLastPointRedundant(p)) points_.pop_back();
    points_.pushReserved(p);
    box_.Include(p);
  }
  return PDIError::kOk;
}

PDIError PDIVertexList::PDIGluePath(const PDIPath& path, PDIFlatness flatness, const PDIBoxD& interest) {
  Clear();
  const std::span<const PDIPathOp> ops = path.ops;
  const std::span<const PDIPoint> points = path.points;
  // Lines take one point each, so the ends of a run of them lie side by side.
  for (size_t op = 0, point = 0; op < ops.size();) {
    if (ops[op].verb == PDIPathVerb::kLine) {
      const size_t run = LinesFrom(ops, op);
      RETURN_IF_FAILED(AddLines(points.subspan(point, run)));
      op += run;
      point += run;
    } else if (ops[op].verb == PDIPathVerb::kMove) {
      MoveTo(points[point]);
      ++op;
      ++point;
    } else {
      const PDIPoint current = point > 0 ? points[point - 1] : PDIPoint{};
      RETURN_IF_FAILED(
          AddCurve(PDIPathSegment{ops[op], points.subspan(point, 3)}.CurveFrom(current), flatness, interest));
      ++op;
      point += 3;
    }
  }
  return PDIError::kOk;
}

PDIError PDIVertexList::AddCurve(const PDICubic& curve, PDIFlatness flatness, const PDIBoxD& interest) {
  return PDIFlattenBezier(curve, flatness, interest, [&](std::span<const PDIPoint> run) { return AddLines(run); });
}

PDIError PDIVertexList::Assign(std::span<const PDIPoint> polygon) {
  Clear();
  if (polygon.empty()) return PDIError::kOk;
  MoveTo(polygon.front());
  return AddLines(polygon.subspan(1));
}

std::span<const PDIPoint> PDIVertexList::figure(size_t index) const {
  const size_t end = index + 1 < figureCount() ? figureStarts_[index + 1] : points_.size();
  return points_.span().first(end).subspan(figureStarts_[index]);
}

bool PDIVertexList::IsPixelRect() const { return IsRect(kFixShift); }

bool PDIVertexList::IsRect(int ignoredBits) const {
  const bool fourCorners = pointCount() == 4 || (pointCount() == 5 && points_.front() == points_.back());
  if (figureCount() != 1 || !fourCorners) return false;
  std::array<BasicPoint<PDIFix>, 4> p;
  for (size_t i = 0; i < p.size(); ++i) {
    p[i] = {PDIFloatToFix(points_[i].x) >> ignoredBits, PDIFloatToFix(points_[i].y) >> ignoredBits};
  }
  return (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y) ||
         (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x);
}

bool PDIVertexList::operator==(const PDIVertexList& other) const {
  return box_ == other.box_ && std::equal(points_.begin(), points_.end(), other.points_.begin(), other.points_.end()) &&
         std::equal(figureStarts_.begin(), figureStarts_.end(), other.figureStarts_.begin(), other.figureStarts_.end());
}

}  // namespace inkcount
