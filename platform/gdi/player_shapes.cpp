// The records of lines, curves, polygons, rectangles and arcs.
#include <numbers>

#include "platform/gdi/player.h"

namespace inkcount::gdi {
namespace {

constexpr double kTurn = 2 * std::numbers::pi;

// Maps the unit circle onto the ellipse that fills the box.
Matrix EllipseIn(const Box& box) { return Matrix{0.5, 0, 0, 0.5, 0.5, 0.5}.Then(Spanning(box)); }

// Where the ray from the centre through the point meets that ellipse, as an angle of the unit circle.
double AngleOf(Point point, const Matrix& ellipse) {
  // Multiplying each offset by the other axis's radius gives the same angle as dividing by its
  // own, with no division by zero for a flat box. With radii 4 and 2, a point 4 right and 2 down
  // gives atan2(8, 8), an eighth of a turn.
  return std::atan2((point.y - ellipse.ty) * ellipse.a, (point.x - ellipse.tx) * ellipse.d);
}

void AddLines(std::span<const Point> points, const Matrix& matrix, Path& path) {
  for (const Point point : points) path.LineTo(matrix.Map(point));
}

void AddCurves(std::span<const Point> points, const Matrix& matrix, Path& path) {
  // One or two points left at the end are dropped, so callers pass a multiple of three.
  for (; points.size() >= 3; points = points.subspan(3)) {
    path.CurveTo(matrix.Map(points[0]), matrix.Map(points[1]), matrix.Map(points[2]));
  }
}

// The lowest bit is a flag on top of the kind: 3 is a line point that closes its figure, and 5 is
// a curve point that does.
enum PointType : uint8_t { kClosesFigure = 1, kLinePoint = 2, kCurvePoint = 4, kMovePoint = 6 };

int KindOf(uint8_t type) { return type & ~kClosesFigure; }

// Curve points come in threes.
bool AreSoundTypes(Bytes types) {
  size_t curvePoints = 0;
  for (const uint8_t type : types) {
    if (KindOf(type) == kCurvePoint) {
      ++curvePoints;
    } else if (curvePoints % 3 != 0 || (KindOf(type) != kLinePoint && KindOf(type) != kMovePoint)) {
      return false;
    }
  }
  return curvePoints % 3 == 0;
}

}  // namespace

List<Point> Player::ReadPoints(uint32_t count, bool small) {
  List<Point> points(budget_);
  const auto read = [&](const auto& items) {
    if (!points.Resize(items.size())) return record_.Reject();
    for (size_t i = 0; i < items.size(); ++i) points[i] = items[i];
  };
  small ? read(record_.NextItems<Point16>(count)) : read(record_.NextItems<Point32>(count));
  return points;
}

void Player::Poly(PolyKind kind, bool small) {
  record_.Next<RecordBounds>();
  const List<Point> list = ReadPoints(record_.Next<uint32_t>(), small);
  const std::span<const Point> points = list.span();
  if (points.empty()) return;
  // The types follow the points in the record, so PolyDraw has to run after the points have been
  // read.
  if (kind == PolyKind::kMixed) return PolyDraw(points);
  // kBezier brings its own starting point, so 4 or 7 points fit; kBezierTo starts at the current
  // position and takes 3 or 6.
  if ((kind == PolyKind::kBezier && points.size() % 3 != 1) ||
      (kind == PolyKind::kBezierTo && points.size() % 3 != 0)) {
    return record_.Reject();
  }
  const auto add = kind == PolyKind::kBezier || kind == PolyKind::kBezierTo ? AddCurves : AddLines;
  if (kind == PolyKind::kLineTo || kind == PolyKind::kBezierTo) {
    DrawFromPosition([&](Path& path) { add(points, toBitmap_, path); });
    // This must follow the drawing, or the figure would start at its own end point.
    state_.position = points.back();
    return;
  }
  Path path(budget_);
  path.MoveTo(ToBitmap(points[0]));
  add(points.subspan(1), toBitmap_, path);
  if (kind != PolyKind::kPolygon) return DrawOpen(path);
  path.Close();
  DrawClosed(path);
}

void Player::PolyPoly(bool closed, bool small) {
  record_.Next<RecordBounds>();
  // The declarators of one statement are evaluated from left to right, so the two counts are read
  // in the order of the record.
  const auto figureCount = record_.Next<uint32_t>(), pointCount = record_.Next<uint32_t>();
  const Items<uint32_t> sizes = record_.NextItems<uint32_t>(figureCount);
  const List<Point> points = ReadPoints(pointCount, small);
  if (record_.bad()) return;
  Path path(budget_);
  for (size_t i = 0, used = 0; i < sizes.size(); used += sizes[i++]) {
    // `used` stays within the number of points, so the subtraction cannot wrap. With 10 points and
    // sizes 4 and 7, the second exceeds the 6 that remain, and the record is rejected before
    // anything is drawn.
    if (sizes[i] > points.size() - used) return record_.Reject();
    AddLines(points.span().subspan(used, sizes[i]), toBitmap_, path);
    closed ? path.Close() : path.EndFigure();
  }
  // All figures share one path, so the fill rule applies across them and one figure can cut a hole
  // in another.
  closed ? DrawClosed(path) : DrawOpen(path);
}

void Player::PolyDraw(std::span<const Point> points) {
  const Bytes types = record_.NextItems<uint8_t>(points.size()).bytes();
  if (record_.bad() || !AreSoundTypes(types)) return record_.Reject();
  DrawFromPosition([&](Path& path) {
    for (size_t i = 0; i < points.size(); ++i) {
      if (KindOf(types[i]) == kMovePoint) {
        path.MoveTo(ToBitmap(points[i]));
      } else {
        // After a point that closes its figure, the next line or curve starts a new one from the
        // last point, not from the start of the closed figure.
        if (!path.hasOpenFigure()) path.MoveTo(ToBitmap(state_.position));
        if (KindOf(types[i]) == kLinePoint) {
          path.LineTo(ToBitmap(points[i]));
        } else {
          AddCurves(points.subspan(i, 3), toBitmap_, path);
          // The loop adds the third step. The position and the closing flag below therefore come
          // from the last point of the curve, and AreSoundTypes has made sure that it exists.
          i += 2;
        }
      }
      state_.position = points[i];
      if (types[i] & kClosesFigure) path.Close();
    }
  });
}

void Player::MoveTo(Point32 point) {
  state_.position = point;
  // Ending the figure makes the next drawing record start at the new position instead of joining
  // up with the old one.
  if (openPath_) openPath_->EndFigure();
}

void Player::LineTo(Point32 point) {
  DrawFromPosition([&](Path& path) { path.LineTo(ToBitmap(point)); });
  state_.position = point;
}

// Where the middle of the pen runs.
Box Player::ShapeBox(const EmfRect& rect) const {
  const Box box = BoxOf(rect);
  if (state_.pen.style != LineStyle::kInsideFrame || !WideNib()) return box;
  // Moves the edges in by half the pen's width, but no further than the middle. A pen of 4 in a
  // box of 10 by 10 moves them by 2; a pen of 8 in a box 3 high moves them by 1.5, leaving a line.
  return box.Grown(-std::min({state_.pen.width, box.x1 - box.x0, box.y1 - box.y0}) / 2);
}

// With y downwards, angles grow clockwise.
double Player::fullTurn() const { return state_.clockwiseArcs ? kTurn : -kTurn; }

void Player::Arc(ArcKind kind) {
  const auto rect = record_.Next<EmfRect>();
  const auto from = record_.Next<Point32>(), to = record_.Next<Point32>();
  if (record_.bad()) return;
  const Matrix ellipse = EllipseIn(ShapeBox(rect));
  const double start = AngleOf(from, ellipse);
  double sweep = std::fmod(AngleOf(to, ellipse) - start, kTurn);
  // One correction is enough, since fmod leaves less than a full turn. Clockwise from 170 to -170
  // degrees gives -340, which becomes 20. Equal angles give a whole turn.
  if (sweep * fullTurn() <= 0) sweep += fullTurn();
  const auto addArc = [&](Path& path) { path.ArcTo(ellipse.Then(toBitmap_), start, sweep); };

  if (kind == ArcKind::kFromPosition) {
    DrawFromPosition(addArc);
    // In logical units, so toBitmap_ is left out. The arc ends on the ellipse, which need not be
    // where `to` lies.
    state_.position = ellipse.Map(OnUnitCircle(start + sweep));
    return;
  }
  Path path(budget_);
  addArc(path);
  if (kind == ArcKind::kOpen) return DrawOpen(path);
  // The origin maps to the centre of the ellipse. Without this line, closing the figure cuts
  // straight across from end to start.
  if (kind == ArcKind::kPie) path.LineTo(ToBitmap(ellipse.Map({})));
  path.Close();
  DrawClosed(path);
}

// Degrees, counter-clockwise whatever the arc direction.
void Player::AngleArc(Point32 center, uint32_t radius, float start, float sweep) {
  if (!std::isfinite(start) || !std::isfinite(sweep)) return record_.Reject();
  // The negative y radius turns angles counter-clockwise while y points downwards. Radius 10
  // around (50, 50) at 90 degrees gives (50, 40).
  const Matrix circle = {double(radius), 0, 0, -double(radius), double(center.x), double(center.y)};
  const double from = start * kTurn / 360;
  double angle = sweep * kTurn / 360;
  // Limits the work for a huge sweep but keeps the full circle and the end point: 810 degrees
  // becomes 450.
  if (std::abs(angle) > kTurn) angle = std::fmod(angle, kTurn) + std::copysign(kTurn, angle);
  DrawFromPosition([&](Path& path) { path.ArcTo(circle.Then(toBitmap_), from, angle); });
  state_.position = circle.Map(OnUnitCircle(from + angle));
}

void Player::Rectangle(EmfRect rect) {
  const Box box = ShapeBox(rect);
  Path path(budget_);
  // Swapping the two y values reverses the way round the box. The direction matters when several
  // shapes in one path are filled by winding.
  path.AddBox(state_.clockwiseArcs ? Box{box.x1, box.y1, box.x0, box.y0} : Box{box.x1, box.y0, box.x0, box.y1},
              toBitmap_);
  DrawClosed(path);
}

void Player::RoundRect(EmfRect rect, EmfSize corner) {
  const Box box = ShapeBox(rect);
  // A corner larger than the box is cut down to it: a corner width of 16 in a box 10 wide gives a
  // radius of 5, so the arcs meet in the middle.
  const double rx = std::min(std::abs(double(corner.width)), box.x1 - box.x0) / 2;
  const double ry = std::min(std::abs(double(corner.height)), box.y1 - box.y0) / 2;
  const double quarter = fullTurn() / 4;
  Path path(budget_);
  for (int i = 0; i < 4; ++i) {
    // The direction of the middle of the quarter picks the corner. Clockwise, the first one points
    // right and down, so its arc belongs to the lower right corner. Each later ArcTo is joined to
    // the previous arc by a straight side.
    const Point outwards = OnUnitCircle((i + 0.5) * quarter);
    const Matrix ellipse = {
        rx, 0, 0, ry, outwards.x > 0 ? box.x1 - rx : box.x0 + rx, outwards.y > 0 ? box.y1 - ry : box.y0 + ry};
    path.ArcTo(ellipse.Then(toBitmap_), i * quarter, quarter);
  }
  path.Close();
  DrawClosed(path);
}

void Player::Ellipse(EmfRect rect) {
  Path path(budget_);
  path.ArcTo(EllipseIn(ShapeBox(rect)).Then(toBitmap_), 0, fullTurn());
  path.Close();
  DrawClosed(path);
}

// A pixel of the reference device, and at least one of the bitmap.
void Player::SetPixel(Point32 point, ColorRef color) {
  const Point corner = ToBitmap(point), size = AxisScales(state_.mapping.referenceToBitmap());
  // A scale of 3 fills a box of 3 by 3 pixels, while a scale of 0.25 still covers one whole pixel
  // in size. An open path does not collect it.
  const Box box = {corner.x, corner.y, corner.x + std::max(size.x, 1.0), corner.y + std::max(size.y, 1.0)};
  canvas().Fill(Rect::Within(box), {Resolve(color)});
}

}  // namespace inkcount::gdi
