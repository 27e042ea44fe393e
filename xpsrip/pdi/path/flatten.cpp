// The flattener of fills and that of strokes. They differ in what they call flat, and the pixels depend on it.
#include "xpsrip/pdi/path/flatten.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/pdi/path/fixed.h"

namespace inkcount {
namespace {

// Whether a control point keeps within `slack` of the stretch from `from` to `to`.
template <typename T>
bool StaysBetween(T from, T control, T to, T slack) {
  return control >= std::min(from, to) - slack && control <= std::max(from, to) + slack;
}

template <typename T>
bool StaysBetweenEnds(const BasicCubic<T>& c, T slack) {
  return StaysBetween(c.start.x, c.c1.x, c.end.x, slack) && StaysBetween(c.start.x, c.c2.x, c.end.x, slack) &&
         StaysBetween(c.start.y, c.c1.y, c.end.y, slack) && StaysBetween(c.start.y, c.c2.y, c.end.y, slack);
}

// The distance is taken along the axis that the chord crosses more steeply. All points are relative to the start.
template <typename T>
bool HugsChord(BasicPoint<T> c1, BasicPoint<T> c2, BasicPoint<T> chord, T tolerance) {
  const T limit = std::max(std::abs(chord.x), std::abs(chord.y)) * tolerance;
  return std::abs(Cross(chord, c1)) <= limit && std::abs(Cross(chord, c2)) <= limit;
}

template <typename T>
bool HugsStart(BasicPoint<T> c1, BasicPoint<T> c2, T tolerance) {
  return Dot(c1, c1) <= tolerance * tolerance && Dot(c2, c2) <= tolerance * tolerance;
}

float PDIFlattenHugeTolerance(const PDIBoxD& hull, PDIFlatness flatness) {
  constexpr double kHugeCoordinate = 1e12;
  return std::max(hull.x1, hull.y1) > kHugeCoordinate ? flatness.huge : flatness.ordinary;
}

// Points go out in runs, so that the polygon takes them without a call for each.
class FillFlattener {
 public:
  FillFlattener(float flatness, const PDIBoxD& interest, PDIPointRunSink sink)
      : tolerance_(flatness >= kLeastFlatness ? flatness : kLeastFlatness),
        eighths_(SaturateCast<int32_t>(tolerance_ * 8)),
        interest_(interest),
        sink_(sink) {}

  // The hull is the curve's, which its tolerance was chosen by.
  PDIError Flatten(const PDICubic& curve, const PDIBoxD& hull) {
    RETURN_IF_FAILED(Flatten(curve, hull, 0));
    return Flush();
  }

 private:
  // Near the origin the work is done in 18.14 fixed point, and flatness is judged in whole eighths of a pixel.
  using FixedCubic = BasicCubic<int64_t>;
  static constexpr PDIBoxD kFixedRange{0, 0, 4095, 4095};
  static constexpr int64_t kFixedEighth = kFineFixOne / 8;
  static constexpr float kLeastFlatness = 0.2f;
  static constexpr double kShortChord = 0.05;
  static constexpr int kMaxDepth = 13;
  static constexpr size_t kRunLength = 32;

  PDIError Flatten(const PDICubic& curve, int depth) { return Flatten(curve, curve.Hull(), depth); }

  PDIError Flatten(const PDICubic& curve, const PDIBoxD& hull, int depth) {
    if (!hull.Meets(interest_)) return Add(curve.end.As<float>());
    if (kFixedRange.Contains(hull)) {
      return Flatten(curve.Mapped([](PDIPointD p) { return (p * kFineFixOne).As<int64_t>(); }), depth);
    }
    if (depth == kMaxDepth || IsFlat(curve)) return Add(curve.end.As<float>());
    const auto [first, second] = curve.Halves();
    RETURN_IF_FAILED(Flatten(first, depth + 1));
    return Flatten(second, depth + 1);
  }

  // Most of the halving happens here, so it is a loop rather than a recursion: each first half is followed at once,
  // and its second half waits on a stack that a piece of the greatest depth can fill no further than kMaxDepth.
  PDIError Flatten(const FixedCubic& curve, int depth) {
    struct Pending {
      FixedCubic curve;
      int depth;
    };
    std::array<Pending, kMaxDepth> pending;
    size_t waiting = 0;
    FixedCubic piece = curve;
    for (;;) {
      if (depth == kMaxDepth || IsFlat(piece)) {
        RETURN_IF_FAILED(Add(piece.end.As<float>() * (1.0f / kFineFixOne)));
        if (waiting == 0) return PDIError::kOk;
        --waiting;
        piece = pending[waiting].curve;
        depth = pending[waiting].depth;
      } else {
        ++depth;
        Pending& later = pending[waiting++];
        Halve(piece, later.curve);
        later.depth = depth;
      }
    }
  }

  PDIError Add(PDIPoint p) {
    run_[length_++] = p;
    return length_ < run_.size() ? PDIError::kOk : Flush();
  }

  PDIError Flush() {
    const size_t length = std::exchange(length_, 0);
    return length == 0 ? PDIError::kOk : sink_(std::span(run_).first(length));
  }

  // A fixed curve lies in the range, so none of its coordinates is below 0, and halving one is a shift. The curve
  // becomes its first half and `second` its second, each written once.
  static void Halve(FixedCubic& c, FixedCubic& second) {
    using Point = BasicPoint<int64_t>;
    const auto middle = [](Point p, Point q) { return Point{(p.x + q.x) >> 1, (p.y + q.y) >> 1}; };
    const Point first = middle(c.start, c.c1);
    const Point inner = middle(c.c1, c.c2);
    const Point last = middle(c.c2, c.end);
    const Point before = middle(first, inner);
    const Point after = middle(inner, last);
    const Point centre = middle(before, after);
    second = {centre, after, last, c.end};
    c = {c.start, first, before, centre};
  }

  bool IsFlat(const PDICubic& c) const {
    if (!StaysBetweenEnds(c, tolerance_)) return false;
    if (AreNear(c.start, c.end, kShortChord)) return HugsStart(c.c1 - c.start, c.c2 - c.start, tolerance_);
    return HugsChord(c.c1 - c.start, c.c2 - c.start, c.end - c.start, tolerance_);
  }

  // HugsStart and HugsChord on whole eighths, each control point taken only when the one before hugged: most pieces
  // that are not flat are told so by the first.
  bool IsFlat(const FixedCubic& curve) const {
    if (!StaysBetweenEnds(curve, eighths_ * kFixedEighth)) return false;
    using Point = BasicPoint<int64_t>;
    const auto eighthsFromStart = [&](Point p) {
      return Point{(p.x - curve.start.x) / kFixedEighth, (p.y - curve.start.y) / kFixedEighth};
    };
    const Point chord = eighthsFromStart(curve.end);
    const auto hugs = [&](Point control) {
      if (chord == Point{}) return Dot(control, control) <= eighths_ * eighths_;
      return std::abs(Cross(chord, control)) <= std::max(std::abs(chord.x), std::abs(chord.y)) * eighths_;
    };
    return hugs(eighthsFromStart(curve.c1)) && hugs(eighthsFromStart(curve.c2));
  }

  double tolerance_;
  int64_t eighths_;
  PDIBoxD interest_;
  PDIPointRunSink sink_;
  std::array<PDIPoint, kRunLength> run_;
  size_t length_ = 0;
};

class StrokeFlattener {
 public:
  StrokeFlattener(double flatness, const PDIBoxD& interest, PDIBezierSink sink)
      : tolerance_(flatness), interest_(interest), sink_(sink) {}

  PDIError Flatten(const PDICubic& c, int depth) const {
    if (depth < kMaxDepth && !IsFlat(c) && c.Hull().Meets(interest_)) {
      const auto [first, second] = c.Halves();
      RETURN_IF_FAILED(Flatten(first, depth + 1));
      return Flatten(second, depth + 1);
    }
    const bool isLine = depth == 0 && !AreNear(c.start, c.end, kShortChord);
    return sink_(c.end, isLine ? c.end - c.start : -PDIBezierStartDirection({c.end, c.c2, c.c1, c.start}));
  }

 private:
  static constexpr double kShortChord = 0.001;
  static constexpr int kMaxDepth = 10;

  bool IsFlat(const PDICubic& c) const {
    return StaysBetweenEnds(c, tolerance_) && HugsChord(c.c1 - c.start, c.c2 - c.start, c.end - c.start, tolerance_);
  }

  double tolerance_;
  PDIBoxD interest_;
  PDIBezierSink sink_;
};

}  // namespace

PDIError PDIFlattenBezier(const PDICubic& curve, PDIFlatness flatness, const PDIBoxD& interest, PDIPointRunSink sink) {
  const PDIBoxD hull = curve.Hull();
  return FillFlattener(PDIFlattenHugeTolerance(hull, flatness), interest, sink).Flatten(curve, hull);
}

PDIError PDIBezierFlatten(const PDICubic& curve, double flatness, const PDIBoxD& interest, PDIBezierSink sink) {
  return StrokeFlattener(flatness, interest, sink).Flatten(curve, 0);
}

PDIPointD PDIBezierStartDirection(const PDICubic& curve) {
  constexpr double kSamePoint = 0.0001;
  for (PDIPointD p : {curve.c1, curve.c2, curve.end}) {
    if (!AreNear(p, curve.start, kSamePoint)) return p - curve.start;
  }
  return {};
}

}  // namespace inkcount
