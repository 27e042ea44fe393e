// Path construction in device space.
#include "xpsrip/pdi/path/path_store.h"

#include <algorithm>
#include <array>

#include "xpsrip/base/scope_guard.h"

namespace inkcount {
namespace {

bool AreFinite(std::span<const PDIPoint> points) {
  return std::all_of(points.begin(), points.end(), [](PDIPoint p) { return p.IsFinite(); });
}

}  // namespace

void PDIPathStore::Clear() {
  points_.truncate(floor_.point);
  ops_.truncate(floor_.op);
  begin_ = floor_;
  flags_ = {};
}

PDIError PDIPathStore::Reserve(size_t points) {
  const ScopedValue growing(growing_, true);
  return PDIMemoryStatus(points_.ReserveMore(points) && ops_.ReserveMore(points));
}

PDIError PDIPathStore::Add(PDIPathOp op, std::span<const PDIPoint> points) {
  if (!AreFinite(points)) return PDIError::kOutOfRange;
  RETURN_IF_FAILED(Reserve(points.size()));
  ops_.pushReserved(op);
  for (PDIPoint p : points) points_.pushReserved(p);
  return PDIError::kOk;
}

PDIError PDIPathStore::MoveTo(PDIPoint p) {
  if (!empty() && ops_.back().verb == PDIPathVerb::kMove && p.IsFinite()) {
    points_.back() = p;
  } else {
    RETURN_IF_FAILED(Add({PDIPathVerb::kMove, {}}, {&p, 1}));
  }
  subpathStart_ = points_.size() - 1;
  return PDIError::kOk;
}

PDIError PDIPathStore::LineTo(PDIPoint p) {
  const bool startsSubpath = figureFlags_.has(PDIFigureFlag::kNotStroked);
  if (empty()) return startsSubpath ? MoveTo(p) : PDIError::kNoCurrentPoint;
  RETURN_IF_FAILED(Add({PDIPathVerb::kLine, figureFlags_}, {&p, 1}));
  if (startsSubpath) subpathStart_ = points_.size() - 1;
  return PDIError::kOk;
}

PDIError PDIPathStore::CurveTo(PDIPoint c1, PDIPoint c2, PDIPoint end) {
  if (empty()) return PDIError::kNoCurrentPoint;
  return Add({PDIPathVerb::kCurve, figureFlags_}, std::array{c1, c2, end});
}

PDIError PDIPathStore::Close() {
  if (empty() || ops_.back().flags.has(PDIFigureFlag::kClosing)) return PDIError::kOk;
  return Add({PDIPathVerb::kLine, figureFlags_ | PDIFigureFlag::kClosing}, std::array{points_[subpathStart_]});
}

PDIError PDIPathStore::AddPolygon(std::span<const PDIPoint> points, PDIPointOrder order) {
  if (points.empty()) return PDIError::kOk;
  const bool reversed = order == PDIPointOrder::kReversed;
  if (!AreFinite(points)) return PDIError::kOutOfRange;
  RETURN_IF_FAILED(Reserve(points.size() + 1));
  RETURN_IF_FAILED(MoveTo(reversed ? points.back() : points.front()));
  // A stroke adds a polygon for every run of it, so the lines are added at once.
  const size_t firstLine = ops_.size();
  const size_t firstPoint = points_.size();
  if (!ops_.ResizeUninitialized(firstLine + points.size() - 1) ||
      !points_.ResizeUninitialized(firstPoint + points.size() - 1)) {
    return PDIError::kOutOfMemory;
  }
  std::fill(ops_.begin() + firstLine, ops_.end(), PDIPathOp{PDIPathVerb::kLine, figureFlags_});
  if (reversed) {
    std::reverse_copy(points.begin(), points.end() - 1, points_.begin() + firstPoint);
  } else {
    std::copy(points.begin() + 1, points.end(), points_.begin() + firstPoint);
  }
  return Close();
}

PDIError PDIPathStore::ShiftPoints(size_t firstPoint, PDIPoint distance) {
  const std::span<PDIPoint> own = points_.span().subspan(begin_.point);
  const std::span<PDIPoint> moved = own.subspan(std::min(firstPoint, own.size()));
  if (!std::all_of(moved.begin(), moved.end(), [&](PDIPoint p) { return (p + distance).IsFinite(); })) {
    return PDIError::kOutOfRange;
  }
  for (PDIPoint& p : moved) p = p + distance;
  return PDIError::kOk;
}

PDIPathState PDIPathStore::state() const {
  return {floor_, begin_, {points_.size(), ops_.size()}, currentPoint(), subpathStart_, flags_};
}

PDIPathState PDIPathStore::Save() {
  const PDIPathState saved = state();
  floor_ = saved.end;
  return saved;
}

void PDIPathStore::Restore(const PDIPathState& state) {
  points_.truncate(state.end.point);
  ops_.truncate(state.end.op);
  floor_ = state.floor;
  begin_ = state.begin;
  subpathStart_ = state.subpathStart;
  flags_ = state.flags;
  if (!empty()) points_.back() = state.lastPoint;
}

bool PDIPathStore::Reclaim() {
  if (growing_ || !ops_.empty() || points_.capacity() == 0) return false;
  points_.reset();
  ops_.reset();
  return true;
}

}  // namespace inkcount
