// The row loop of the scan converter.
#include "xpsrip/pdi/scan/scan_converter.h"

#include <algorithm>
#include <utility>

#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// Tallying takes over from one edge in so many columns on, but not for a handful of edges.
constexpr size_t kColumnsPerCrowdedEdge = 8;
constexpr size_t kSmallestCrowd = 64;

// Edges are counted into their first rows unless these are spread this thinly.
constexpr size_t kRowsPerCountedEdge = 4;

// Some seconds of work. A hundred bytes that describe a wide, finely dashed line could otherwise ask for an hour.
constexpr int64_t kMaxEdgeRows = int64_t{1} << 30;

// The bits of a winding number that make a pixel lie inside.
int32_t WindingMask(PDIFillRule rule) {
  if (rule == PDIFillRule::kOutline) return 0;
  return rule == PDIFillRule::kEvenOdd ? 1 : ~0;
}

int64_t CountEdgeRows(std::span<const PDIFillEdge> edges, int32_t lastRow) {
  int64_t count = 0;
  for (const PDIFillEdge& edge : edges) count += std::min(edge.lastRow, lastRow) - edge.firstRow + 1;
  return count;
}

}  // namespace

PDIScanConverter::PDIScanConverter(PMPool& pool)
    : edges_(pool, PMFlag::kEngine),
      order_(pool, PMFlag::kEngine),
      keys_(pool, PMFlag::kEngine),
      rowEnds_(pool, PMFlag::kEngine),
      active_(pool, PMFlag::kEngine),
      spans_(pool, PMFlag::kEngine),
      tallies_(pool, PMFlag::kEngine) {}

PDIError PDIScanConverter::Convert(const PDIVertexList& polygon, PDIFillRule fillRule, PDIPixelRule pixelRule,
                                   const PixelBox& window, PDIRowSink sink) {
  if (window.empty()) return PDIError::kOk;
  RETURN_IF_FAILED(PDIBuildEdges(polygon, pixelRule, window, edges_));
  if (CountEdgeRows(edges_.span(), window.y1) > kMaxEdgeRows) return PDIError::kOutOfMemory;
  RETURN_IF_FAILED(SortEdges());
  nextEdge_ = 0;
  active_.clear();
  firstLastRow_ = INT32_MAX;
  window_ = window;
  windingMask_ = WindingMask(fillRule);
  return pixelRule == PDIPixelRule::kCentre ? Scan<PDIPixelRule::kCentre>(sink) : Scan<PDIPixelRule::kTouched>(sink);
}

// Edges are large, so they stay where they are and their order is a list of pointers. Where their first rows lie close
// together, as they mostly do, they are counted into them; within a row they are few, and put in order by insertion.
// Edges of the same row and column may come in any order: the spans of a row do not depend on it.
PDIError PDIScanConverter::SortEdges() {
  order_.clear();
  if (edges_.empty()) return PDIError::kOk;
  int32_t top = INT32_MAX;
  int32_t bottom = INT32_MIN;
  for (const PDIFillEdge& edge : edges_) {
    top = std::min(top, edge.firstRow);
    bottom = std::max(bottom, edge.firstRow);
  }
  const auto rows = static_cast<size_t>(int64_t{bottom} - top + 1);
  if (rows > kRowsPerCountedEdge * edges_.size()) return SortEdgesByKey();

  rowEnds_.clear();
  if (!rowEnds_.Resize(rows + 1) || !order_.ResizeUninitialized(edges_.size())) return PDIError::kOutOfMemory;
  for (const PDIFillEdge& edge : edges_) ++rowEnds_[static_cast<size_t>(edge.firstRow - top) + 1];
  for (size_t row = 1; row < rows; ++row) rowEnds_[row] += rowEnds_[row - 1];
  for (PDIFillEdge& edge : edges_) order_[rowEnds_[static_cast<size_t>(edge.firstRow - top)]++] = &edge;

  const auto before = [](const PDIFillEdge* a, const PDIFillEdge* b) {
    return a->firstRow < b->firstRow || (a->firstRow == b->firstRow && a->left < b->left);
  };
  // Insertion gives up before it can turn quadratic, as a comb whose teeth all begin in one row would make it.
  auto movesLeft = static_cast<ptrdiff_t>(4 * order_.size());
  for (PDIFillEdge** edge = order_.begin() + 1; edge < order_.end(); ++edge) {
    if (!before(*edge, edge[-1])) continue;
    PDIFillEdge* const moved = *edge;
    PDIFillEdge** place = edge;
    for (; place != order_.begin() && before(moved, place[-1]); --place) *place = place[-1];
    *place = moved;
    movesLeft -= edge - place;
    if (movesLeft < 0) {
      std::sort(order_.begin(), order_.end(), before);
      return PDIError::kOk;
    }
  }
  return PDIError::kOk;
}

PDIError PDIScanConverter::SortEdgesByKey() {
  if (!keys_.ResizeUninitialized(edges_.size()) || !order_.ResizeUninitialized(edges_.size())) {
    return PDIError::kOutOfMemory;
  }
  // Flipping the sign bit orders signed numbers as unsigned ones.
  const auto order = [](int32_t value) { return uint64_t{static_cast<uint32_t>(value) ^ 0x80000000u}; };
  for (size_t i = 0; i < edges_.size(); ++i) {
    keys_[i] = {order(edges_[i].firstRow) << 32 | order(edges_[i].left), static_cast<uint32_t>(i)};
  }
  std::sort(keys_.begin(), keys_.end(), [](const EdgeKey& a, const EdgeKey& b) { return a.order < b.order; });
  for (size_t i = 0; i < keys_.size(); ++i) order_[i] = &edges_[keys_[i].edge];
  return PDIError::kOk;
}

template <PDIPixelRule kRule>
PDIError PDIScanConverter::Scan(PDIRowSink sink) {
  for (int32_t row = window_.y0; row <= window_.y1;) {
    if (active_.empty()) {
      if (nextEdge_ == order_.size()) break;
      row = order_[nextEdge_]->firstRow;  // No edge winds in the rows before.
    }
    if (EdgesBeginIn(row)) RETURN_IF_FAILED(ActivateEdges(row));
    const int32_t lastRow = LastRowLike<kRule>(row);
    RETURN_IF_FAILED(FindSpans<kRule>(lastRow));
    if (!spans_.empty()) RETURN_IF_FAILED(sink({row, lastRow, spans_.span()}));
    row = lastRow + 1;
  }
  return PDIError::kOk;
}

// Merges the edges that begin in the row into the active ones, from the right.
PDIError PDIScanConverter::ActivateEdges(int32_t row) {
  PDIFillEdge* const* const first = order_.begin() + nextEdge_;
  while (EdgesBeginIn(row)) ++nextEdge_;
  PDIFillEdge* const* fresh = order_.begin() + nextEdge_;

  const size_t oldCount = active_.size();
  const bool keepOrder = !IsCrowded();
  spans_.clear();
  const auto count = static_cast<size_t>(fresh - first);
  if (!active_.ReserveMore(count) || !spans_.ReserveMore(oldCount + count + 1)) return PDIError::kOutOfMemory;
  for (PDIFillEdge* const* edge = first; edge != fresh; ++edge) {
    firstLastRow_ = std::min(firstLastRow_, (*edge)->lastRow);
    active_.pushReserved(*edge);
  }
  if (!keepOrder) return PDIError::kOk;

  PDIFillEdge** old = active_.begin() + oldCount;
  for (PDIFillEdge** out = active_.end(); fresh != first;) {
    *--out = old != active_.begin() && old[-1]->left > fresh[-1]->left ? *--old : *--fresh;
  }
  return PDIError::kOk;
}

// Fills spans_ with the spans of the rows from the current one to `lastRow`, which are alike, and steps the active
// edges on to the row after.
template <PDIPixelRule kRule>
PDIError PDIScanConverter::FindSpans(int32_t lastRow) {
  if (!spans_.pool().work().Spend(cost::ScannedRows(active_.size()))) return PDIError::kOutOfMemory;
  spans_.clear();
  if (!IsCrowded()) {
    WalkAndStepEdges<kRule>(lastRow + 1);
    return PDIError::kOk;
  }
  RETURN_IF_FAILED(TallyEdges());
  StepActiveEdges<kRule>(lastRow + 1);
  return PDIError::kOk;
}

bool PDIScanConverter::IsCrowded() const {
  return active_.size() >= kSmallestCrowd &&
         active_.size() * kColumnsPerCrowdedEdge > static_cast<size_t>(window_.x1 - window_.x0);
}

// The last row that has the same spans as this one for certain.
template <PDIPixelRule kRule>
int32_t PDIScanConverter::LastRowLike(int32_t row) const {
  int32_t last = nextEdge_ < order_.size() ? order_[nextEdge_]->firstRow - 1 : window_.y1;
  for (const PDIFillEdge* edge : active_) {
    if (!edge->upright) return row;
    // Under the touched-pixel rule an edge no longer winds in its last row.
    last = std::min(last, edge->lastRow - (kRule == PDIPixelRule::kTouched));
  }
  return std::max(last, row);
}

template <PDIPixelRule kRule>
void PDIScanConverter::StepActiveEdges(int32_t row) {
  if (row > firstLastRow_) DropEdgesEndingBefore(row);
  bool ordered = true;
  int32_t previous = INT32_MIN;
  for (PDIFillEdge* edge : active_) {
    edge->StepTo<kRule>(row);
    ordered &= previous <= edge->left;
    previous = edge->left;
  }
  if (!ordered && !IsCrowded()) SortActiveEdges();
}

void PDIScanConverter::DropEdgesEndingBefore(int32_t row) {
  PDIFillEdge** kept = active_.begin();
  int32_t firstLastRow = INT32_MAX;  // in a register, not stored again for every edge
  for (PDIFillEdge* edge : active_) {
    if (edge->lastRow < row) continue;
    *kept++ = edge;
    firstLastRow = std::min(firstLastRow, edge->lastRow);
  }
  active_.erase(kept, active_.end());
  firstLastRow_ = firstLastRow;
}

// Insertion is fastest while few edges have crossed; it gives up before it can turn quadratic.
void PDIScanConverter::SortActiveEdges() {
  auto movesLeft = static_cast<ptrdiff_t>(4 * active_.size());
  PDIFillEdge** const first = active_.begin();
  for (PDIFillEdge** edge = first + 1; edge < active_.end(); ++edge) {
    if (edge[-1]->left <= (*edge)->left) continue;
    PDIFillEdge* const moved = *edge;
    PDIFillEdge** place = edge;
    for (; place != first && place[-1]->left > moved->left; --place) *place = place[-1];
    *place = moved;
    movesLeft -= edge - place;
    if (movesLeft < 0) {
      std::sort(first, active_.end(), [](const PDIFillEdge* a, const PDIFillEdge* b) { return a->left < b->left; });
      return;
    }
  }
}

// Finds the spans of the row from the active edges, which are in order, and steps each edge to `nextRow` as soon as it
// has been read. Edges that end before `nextRow` stay where they are until they are dropped after the walk: they can
// at most cause a sort of kept edges that are already in order.
template <PDIPixelRule kRule>
void PDIScanConverter::WalkAndStepEdges(int32_t nextRow) {
  int32_t winding = 0;
  PDISpan span{active_.front()->left, active_.front()->right};
  bool ordered = true;
  int32_t previous = INT32_MIN;
  for (PDIFillEdge* const edge : active_) {
    if (!IsInside(winding) && edge->left > span.x1 + 1) {
      AddSpan(span.x0, span.x1);
      span.x0 = edge->left;
    }
    // Under the pixel-centre rule an edge paints nothing, and in order of columns the last edge ends the span.
    span.x1 = kRule == PDIPixelRule::kCentre ? edge->right : std::max(span.x1, edge->right);
    winding += edge->winding;

    if (edge->lastRow >= nextRow) edge->StepTo<kRule>(nextRow);
    ordered &= previous <= edge->left;
    previous = edge->left;
  }
  // A span stays open when the edge that ends it lies beyond the window.
  AddSpan(span.x0, IsInside(winding) ? window_.x1 : span.x1);

  if (nextRow > firstLastRow_) DropEdgesEndingBefore(nextRow);
  if (!ordered && !IsCrowded()) SortActiveEdges();
}

PDIError PDIScanConverter::TallyEdges() {
  const int32_t width = window_.x1 - window_.x0 + 1;
  tallies_.clear();
  if (!tallies_.Resize(static_cast<size_t>(width) + 1)) return PDIError::kOutOfMemory;
  ColumnTally* const tallies = tallies_.data();
  for (const PDIFillEdge* edge : active_) {
    ColumnTally& atEdge = tallies[std::clamp(edge->left - window_.x0, 0, width)];
    atEdge.winding += edge->winding;
    if (edge->right < edge->left) continue;
    ++atEdge.edgesPainting;
    --tallies[std::clamp(edge->right + 1 - window_.x0, 0, width)].edgesPainting;
  }

  ColumnTally sum;
  int32_t start = 0;  // the column after the last one that is not painted
  for (int32_t x = 0; x < width; ++x) {
    sum.winding += tallies[x].winding;
    sum.edgesPainting += tallies[x].edgesPainting;
    if (IsInside(sum.winding) || sum.edgesPainting > 0) continue;
    if (start < x) AddSpan(window_.x0 + start, window_.x0 + x - 1);
    start = x + 1;
  }
  AddSpan(window_.x0 + start, window_.x1);
  return PDIError::kOk;
}

void PDIScanConverter::AddSpan(int32_t x0, int32_t x1) {
  const PDISpan span{std::max(x0, window_.x0), std::min(x1, window_.x1)};
  if (span.x0 <= span.x1) spans_.pushReserved(span);
}

}  // namespace inkcount
