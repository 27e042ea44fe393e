/*
 * Turns lines, curves and arcs into one flat list of nodes, in which flags mark where figures
 * start and close. Points that are drawn pass through `Add`, which charges the budget and clamps
 * them. `ended_` records that the next line must begin a new figure, and `ForEachFigure` later
 * cuts the list at the starting nodes.
 */
#include "platform/gdi/path.h"

namespace inkcount::gdi {
namespace {

constexpr double kFlatness = 0.1;  // How far a chord may stray from its curve, in pixels.
constexpr int kMostChords = 512;
constexpr int64_t kNodeSteps = 30;

// NaN needs its own case, because `std::clamp` would pass it on.
double Reachable(double position) { return std::isnan(position) ? 0 : std::clamp<double>(position, -kFar, kFar); }

// For a curve whose second derivative, over a parameter from 0 to 1, is at most `bend`.
int ChordCount(double bend) {
  // With n chords the error is at most bend / (8 n²), solved here for n. A bend of 75 gives the
  // root of 93.75, so 10 chords.
  return std::clamp(SaturateCast<int>(std::ceil(std::sqrt(bend / (8 * kFlatness)))), 1, kMostChords);
}

}  // namespace

void Path::Add(Point point, bool starts) {
  if (!budget().Spend(kNodeSteps)) return;
  const Node node = {{Reachable(point.x), Reachable(point.y)}, starts};
  // A move that nothing has followed yet begins no figure.
  const bool replaces = starts && !empty() && nodes_.back().starts && !nodes_.back().closes;
  replaces ? void(nodes_.back() = node) : nodes_.Add(node);
  ended_ = false;
}

void Path::CurveTo(Point control1, Point control2, Point end) {
  // Without a start there is no curve to flatten, so only its end is kept.
  if (!hasOpenFigure() || budget().exhausted()) return MoveTo(end);
  const Point start = nodes_.back().point;
  const int chords =
      ChordCount(6 * std::max(Length(start - control1 * 2 + control2), Length(control1 - control2 * 2 + end)));
  // The start is in the path already, and the end is added exactly, without rounding from the
  // formula.
  for (int i = 1; i < chords; ++i) {
    const double t = double(i) / chords, s = 1 - t;
    LineTo(start * (s * s * s) + control1 * (3 * s * s * t) + control2 * (3 * s * t * t) + end * (t * t * t));
  }
  LineTo(end);
}

void Path::ArcTo(const Matrix& ellipse, double start, double sweep) {
  const Point radii = AxisScales(ellipse);
  // A full circle of radius 100 has a bend of about 3948 and gets 71 chords.
  const int chords = ChordCount(std::max({radii.x, radii.y, 1.0}) * sweep * sweep);
  if (!budget().Spend(chords * kNodeSteps)) return;
  for (int i = 0; i <= chords; ++i) LineTo(ellipse.Map(OnUnitCircle(start + sweep * i / chords)));
}

void Path::Close() {
  if (hasOpenFigure()) nodes_.back().closes = true;
  ended_ = true;
}

void Path::AddBox(const Box& box, const Matrix& matrix) {
  MoveTo(matrix.Map({box.x0, box.y0}));
  LineTo(matrix.Map({box.x1, box.y0}));
  LineTo(matrix.Map({box.x1, box.y1}));
  LineTo(matrix.Map({box.x0, box.y1}));
  Close();
}

void Path::Append(const Path& other) {
  // These nodes were clamped when first added and keep their flags.
  for (const Node& node : other.nodes()) nodes_.Add(node);
  ended_ = true;
}

Box Path::Bounds() const {
  Box bounds = Box::Around(nodes_[0].point);
  for (const Node& node : nodes_) bounds.Include(node.point);
  return bounds;
}

bool Path::IsUprightBox() const {
  std::span<const Node> nodes = nodes_.span();
  // Drops a fifth node that merely repeats the first.
  if (nodes.size() == 5 && !nodes[4].starts && nodes[4].point == nodes[0].point) nodes = nodes.first(4);
  if (nodes.size() != 4 || nodes[1].starts || nodes[2].starts || nodes[3].starts) return false;
  const Point a = nodes[0].point, c = nodes[2].point;
  const Point beside = {c.x, a.y}, below = {a.x, c.y};
  // The corners may run either way round.
  return (nodes[1].point == beside && nodes[3].point == below) || (nodes[1].point == below && nodes[3].point == beside);
}

void Path::ForEachFigure(Callback<void(Figure)> visit) const {
  for (const Node* first = nodes_.begin(); first != nodes_.end() && !budget().exhausted();) {
    const Node* last = std::find_if<const Node*>(first + 1, nodes_.end(), [](const Node& node) { return node.starts; });
    visit({first, last});
    first = last;
  }
}

}  // namespace inkcount::gdi
