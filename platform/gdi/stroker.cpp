/*
 * Makes new paths out of lines: DashPath cuts them into dashes, and WidenPath draws the outline of
 * a wide pen along them. The Dasher carries its place in the pattern from line to line and passes
 * over stretches outside the window by arithmetic. The Widener goes along a figure's points,
 * reverses them and goes along them again, adding joins and caps in the nib's space and mapping
 * them to the bitmap. Results share the budget of the path they come from.
 */
#include "platform/gdi/stroker.h"

#include <numbers>
#include <numeric>

namespace inkcount::gdi {
namespace {

// Which part of a line lies within the box, as shares of its length; none if the first is not below the second.
std::pair<double, double> VisiblePart(Point from, Point to, const Box& box) {
  double enter = 0, leave = 1;
  // Narrows the share by one axis. From x = 10 to -10 in a box from 0 to 5, the line enters at
  // 0.25 and leaves at 0.5. A line parallel to the sides is either left as it is or, when outside,
  // gets a `leave` of 0, which makes the part empty.
  const auto limit = [&](double start, double run, double low, double high) {
    if (run == 0) {
      if (start < low || start > high) leave = 0;
      return;
    }
    enter = std::max(enter, ((run > 0 ? low : high) - start) / run);
    leave = std::min(leave, ((run > 0 ? high : low) - start) / run);
  };
  limit(from.x, to.x - from.x, box.x0, box.x1);
  limit(from.y, to.y - from.y, box.y0, box.y1);
  return {enter, leave};
}

class Dasher {
 public:
  Dasher(std::span<const double> lengths, const Matrix& measure, const Box& window, Path& out)
      : lengths_(lengths), measure_(measure), window_(window), out_(out) {}

  void AddFigure(Path::Figure figure) {
    // The pattern starts afresh with each figure.
    index_ = 0;
    left_ = lengths_[0];
    out_.EndFigure();
    for (size_t i = 1; i < figure.size(); ++i) AddLine(figure[i - 1].point, figure[i].point);
    if (figure.back().closes) AddLine(figure.back().point, figure.front().point);
  }

 private:
  bool inDash() const { return index_ % 2 == 0; }

  void Next() {
    // The index is wrapped only for the lookup, so its parity goes on alternating. Lengths 1, 2, 3
    // give dash 1, gap 2, dash 3, gap 1, dash 2, gap 3.
    left_ = lengths_[++index_ % lengths_.size()];
    out_.EndFigure();
    out_.budget().Spend(10);
  }

  void Skip(double distance) {
    // Has to come before EndFigure. A line that ends within the window skips nothing at its end,
    // and its dash must stay open to go on round the corner.
    if (distance <= 0) return;
    out_.EndFigure();
    // Twice the sum is a period also of an odd number of lengths.
    distance = std::fmod(distance, 2 * std::accumulate(lengths_.begin(), lengths_.end(), 0.0));
    // With the single length 3, skipping 100 from the start of a dash leaves 4 after the
    // remainder: past the dash and 1 into the gap, with 2 to go.
    for (; distance > left_; Next()) distance -= left_;
    left_ -= distance;
  }

  void AddLine(Point from, Point to) {
    const double length = Length(measure_.MapDistance(to - from));
    if (!(length > 0) || !std::isfinite(length)) return;
    // Shares of the length are the same before and after `measure`, so the window is compared in
    // the path's own space while dashes are measured in the other.
    const auto [enter, leave] = VisiblePart(from, to, window_);
    if (enter >= leave) return Skip(length);
    Skip(enter * length);
    const auto at = [&](double distance) { return from + (to - from) * (distance / length); };
    const double end = leave * length;
    for (double done = enter * length; done < end && !out_.budget().exhausted();) {
      const double step = std::min(left_, end - done);
      if (inDash()) {
        if (!out_.hasOpenFigure()) out_.MoveTo(at(done));
        out_.LineTo(at(done + step));
      }
      done += step;
      left_ -= step;
      // The line ended before the dash or gap did; the next line takes up what is left.
      if (left_ > 0) break;
      Next();
    }
    Skip(length - end);
  }

  std::span<const double> lengths_;
  const Matrix& measure_;
  const Box& window_;
  Path& out_;
  size_t index_ = 0;
  double left_ = 0;  // Of the current dash or gap.
};

// Walks along one side of a figure and back along the other. Directions are unit vectors in the nib's space.
class Widener {
 public:
  Widener(const Nib& nib, Path& out) : nib_(nib), out_(out), points_(out.budget()) {}

  void AddFigure(Path::Figure figure) {
    const bool closed = figure.back().closes;
    if (figure.size() == 1) return;  // A lone point, even closed, has no line to draw.
    points_.Clear();
    for (const Path::Node& node : figure) {
      // Points that nearly coincide are dropped, since Direction divides by the distance between
      // neighbours. In a closed figure the last and the first are neighbours too.
      if (points_.empty() || !AreNear(node.point, points_.back(), kSamePoint)) points_.Add(node.point);
    }
    if (points_.empty()) return;
    while (closed && points_.size() > 1 && AreNear(points_.back(), points_[0], kSamePoint)) {
      points_.Truncate(points_.size() - 1);
    }
    if (points_.size() == 1) {
      // Two caps back to back make a dot: a circle if round, a square if square, and nothing if
      // flat.
      AddCap(points_[0], {1, 0});
      AddCap(points_[0], {-1, 0});
    } else {
      // For a closed figure each call closes an outline of its own, and the two run in opposite
      // directions, so the non-zero rule leaves the middle empty. For an open one, both calls
      // build a single outline with a cap at either end.
      AddSide(closed);
      std::reverse(points_.begin(), points_.end());
      AddSide(closed);
    }
    out_.Close();
  }

 private:
  static constexpr double kSamePoint = 1e-3;

  static Point Side(Point direction) { return {direction.y, -direction.x}; }

  Point Direction(size_t from) const {
    const Point run = nib_.fromBitmap.MapDistance(points_[(from + 1) % points_.size()] - points_[from]);
    return run * (1 / Length(run));
  }

  void Add(Point center, Point offset) { out_.LineTo(center + nib_.toBitmap.MapDistance(offset)); }

  void AddArc(Point center, Point from, double sweep) {
    Matrix ellipse = nib_.toBitmap;
    ellipse.tx = center.x;
    ellipse.ty = center.y;
    out_.ArcTo(ellipse, std::atan2(from.y, from.x), sweep);
  }

  void AddSide(bool closed) {
    const size_t last = points_.size() - 1;
    Point in = Direction(closed ? last : 0);
    // Of three points, a closed figure has joins at all three and an open one only at the middle.
    for (size_t i = closed ? 0 : 1; i < last + closed; ++i) {
      const Point out = Direction(i);
      AddJoin(points_[i], std::exchange(in, out), out);
    }
    closed ? out_.Close() : AddCap(points_[last], in);
  }

  void AddCap(Point center, Point direction) {
    // Half a turn from one side to the other, passing through `direction`.
    if (nib_.cap == LineCap::kRound) return AddArc(center, Side(direction), std::numbers::pi);
    const Point reach = nib_.cap == LineCap::kSquare ? direction : Point{};
    Add(center, reach + Side(direction));
    Add(center, reach - Side(direction));
  }

  void AddJoin(Point center, Point in, Point out) {
    const double sine = Cross(in, out), cosine = Dot(in, out);
    // From zero up, this side is the outer one of the turn. The absolute value makes a negative
    // zero positive, so a line that turns straight back sweeps half a turn forwards and not
    // backwards.
    if (sine >= 0 && nib_.join == LineJoin::kRound) return AddArc(center, Side(in), std::atan2(std::abs(sine), cosine));
    Add(center, Side(in));
    if (sine < 0) {
      Add(center, {});  // The inner side goes through the corner, which is right however short the lines are.
    } else if (nib_.join == LineJoin::kMiter && (1 + cosine) * nib_.miterLimit * nib_.miterLimit >= 2) {
      // The tip where the two outer edges meet: for a right angle, (1, 0) to (0, 1), it is (1,
      // -1). The squared ratio of miter to width is 2 / (1 + cosine), which the condition holds to
      // the limit's square; it also rules out a division by zero. Beyond the limit the corner is
      // cut straight.
      Add(center, (Side(in) + Side(out)) * (1 / (1 + cosine)));
    }
    Add(center, Side(out));
  }

  const Nib& nib_;
  Path& out_;
  List<Point> points_;
};

}  // namespace

Path DashPath(const Path& path, std::span<const double> lengths, const Matrix& measure, const Box& window) {
  Path dashes(path.budget());
  Dasher dasher(lengths, measure, window, dashes);
  path.ForEachFigure([&](Path::Figure figure) { dasher.AddFigure(figure); });
  return dashes;
}

Path WidenPath(const Path& path, const Nib& nib) {
  Path outline(path.budget());
  Widener widener(nib, outline);
  path.ForEachFigure([&](Path::Figure figure) { widener.AddFigure(figure); });
  return outline;
}

}  // namespace inkcount::gdi
