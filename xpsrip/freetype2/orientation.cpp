#include "xpsrip/freetype2/orientation.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace inkcount {
namespace {

constexpr int kMaxContours = 256;
constexpr int kMaxPoints = 4096;

constexpr FT_UInt kFamilyNameRecord = 1;
constexpr std::string_view kIrregularFamilies[] = {"Batang", "SimSun", "Dotum", "Gungsuh", "Gulim"};

struct Contour {
  std::span<FT_Vector> points;
  std::span<char> tags;
  // Indices of the points at which the contour touches its box.
  size_t left = 0, right = 0, bottom = 0, top = 0;
  int depth = 0;  // How many contours enclose this one.

  bool onCurve(size_t i) const { return FT_CURVE_TAG(tags[i]) == FT_CURVE_TAG_ON; }
  size_t after(size_t i) const { return i + 1 == points.size() ? 0 : i + 1; }
};

Contour MeasureContour(const FT_Outline& outline, int index) {
  Contour contour;
  contour.points = FT2XPSContourPoints(outline, index);
  contour.tags = {outline.tags + (contour.points.data() - outline.points), contour.points.size()};
  for (size_t i = 1; i < contour.points.size(); ++i) {
    const auto challenge = [&](size_t& extreme, FT_Pos FT_Vector::*axis, int sign) {
      const FT_Pos lead = sign * (contour.points[i].*axis - contour.points[extreme].*axis);
      if (lead > 0 || (lead == 0 && contour.onCurve(i) && !contour.onCurve(extreme))) extreme = i;
    };
    challenge(contour.left, &FT_Vector::x, -1);
    challenge(contour.right, &FT_Vector::x, 1);
    challenge(contour.bottom, &FT_Vector::y, -1);
    challenge(contour.top, &FT_Vector::y, 1);
  }
  return contour;
}

bool HasClockwiseArea(const Contour& contour) {
  double sum = 0;
  for (size_t i = 0; i < contour.points.size(); ++i) {
    const FT_Vector from = contour.points[i], to = contour.points[contour.after(i)];
    sum += static_cast<double>(from.y + to.y) * static_cast<double>(to.x - from.x);
  }
  return sum >= 0;
}

// Judges by the order in which a walk from the leftmost point meets the other extremes. That holds even where the
// contour crosses itself; only a contour that runs from corner to corner of its box needs the area.
bool IsClockwise(const Contour& c) {
  bool passedRight = false;
  for (size_t i = c.after(c.left); i != c.left; i = c.after(i)) {
    if (i == c.bottom) {
      if (passedRight) return true;
      return c.left == c.top && c.bottom == c.right && HasClockwiseArea(c);
    }
    if (i == c.top) {
      if (passedRight) return false;
      return !(c.left == c.bottom && c.top == c.right) || HasClockwiseArea(c);
    }
    if (i == c.right) passedRight = true;
  }
  return HasClockwiseArea(c);
}

bool BoxLiesInside(const Contour& inner, const Contour& outer) {
  return inner.points[inner.left].x > outer.points[outer.left].x &&
         inner.points[inner.right].x < outer.points[outer.right].x &&
         inner.points[inner.bottom].y > outer.points[outer.bottom].y &&
         inner.points[inner.top].y < outer.points[outer.top].y;
}

// The even-odd test against the contour's control polygon, with a ray towards +x.
bool PointLiesInside(FT_Vector point, const Contour& contour) {
  bool inside = false;
  for (size_t i = 0; i < contour.points.size(); ++i) {
    const FT_Vector from = contour.points[i], to = contour.points[contour.after(i)];
    if ((from.y > point.y) == (to.y > point.y)) continue;
    const double along = static_cast<double>(point.y - from.y) / static_cast<double>(to.y - from.y);
    if (static_cast<double>(from.x - point.x) + along * static_cast<double>(to.x - from.x) > 0) inside = !inside;
  }
  return inside;
}

// A majority vote, because strokes that merely overlap have a few points inside each other. Control points may stray
// far from the curve, so they vote only where there are too few others.
bool Encloses(const Contour& outer, const Contour& inner) {
  if (!BoxLiesInside(inner, outer)) return false;
  int balance = 0;
  const auto vote = [&](size_t i) { balance += PointLiesInside(inner.points[i], outer) ? 1 : -1; };

  int onCurveCount = 0;
  for (size_t i = 0; i < inner.points.size(); ++i) onCurveCount += inner.onCurve(i);
  const bool everyPointVotes = onCurveCount < 3;
  const std::array extremes = {inner.left, inner.right, inner.bottom, inner.top};
  if (!everyPointVotes && std::all_of(extremes.begin(), extremes.end(), [&](size_t i) { return inner.onCurve(i); })) {
    for (size_t i : extremes) vote(i);
  } else {
    for (size_t i = 0; i < inner.points.size(); ++i) {
      if (everyPointVotes || inner.onCurve(i)) vote(i);
    }
  }
  return balance > 0;
}

void AssignDepths(std::span<Contour> contours) {
  bool deepened = true;
  for (int depth = 0; deepened; ++depth) {
    deepened = false;
    for (const Contour& outer : contours) {
      if (outer.depth != depth) continue;
      for (Contour& inner : contours) {
        if (inner.depth != depth || !Encloses(outer, inner)) continue;
        ++inner.depth;
        deepened = true;
      }
    }
  }
}

}  // namespace

std::span<FT_Vector> FT2XPSContourPoints(const FT_Outline& outline, int contour) {
  const int first = contour == 0 ? 0 : outline.contours[contour - 1] + 1;
  const int end = outline.contours[contour] + 1;
  if (first < 0 || end <= first || end > outline.n_points) return {outline.points, size_t{0}};
  return {outline.points + first, outline.points + end};
}

bool FT2XPSFaceNeedsOrientationFix(FT_Face face) {
  FT_SfntName record;
  if (FT_Get_Sfnt_Name(face, kFamilyNameRecord, &record) || record.string_len == 0) return false;
  const std::string_view name(reinterpret_cast<const char*>(record.string), record.string_len);
  const auto beginsName = [name](std::string_view family) { return name.starts_with(family); };
  return name.front() == '\0' || std::any_of(std::begin(kIrregularFamilies), std::end(kIrregularFamilies), beginsName);
}

bool FT2XPSOutlineFixOrientation(FT_Outline& outline) {
  if (outline.n_contours > kMaxContours || outline.n_points > kMaxPoints) return false;
  std::array<Contour, kMaxContours> storage;
  size_t count = 0;
  for (int i = 0; i < outline.n_contours; ++i) {
    storage[count] = MeasureContour(outline, i);
    if (!storage[count].points.empty()) ++count;
  }
  const std::span contours(storage.data(), count);

  AssignDepths(contours);
  for (const Contour& contour : contours) {
    const bool isOuter = contour.depth % 2 == 0;
    if (isOuter == IsClockwise(contour)) continue;
    // The first point stays first: a contour of cubic curves must not come to begin on a control point.
    std::reverse(contour.points.begin() + 1, contour.points.end());
    std::reverse(contour.tags.begin() + 1, contour.tags.end());
  }
  return true;
}

}  // namespace inkcount
