// Figures of straight lines on the bitmap. Curves are flattened as they are added, and every point is finite and within
// reach, so nothing that takes a path has to care what the file said.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gdi/budget.h"
#include "platform/gdi/geometry.h"

namespace inkcount::gdi {

enum class FillRule { kEvenOdd, kNonZero };

// The point of the unit circle at an angle from the x axis towards the y axis.
inline Point OnUnitCircle(double radians) { return {std::cos(radians), std::sin(radians)}; }

class Path {
 public:
  struct Node {
    Point point;
    bool starts = false;
    bool closes = false;
  };
  // Never empty. It is closed if its last node says so.
  using Figure = std::span<const Node>;

  explicit Path(Budget& budget) : nodes_(budget) {}

  void MoveTo(Point point) { Add(point, true); }
  // Without an open figure, these begin one.
  void LineTo(Point point) { Add(point, !hasOpenFigure()); }
  void CurveTo(Point control1, Point control2, Point end);
  // A line to the start of an arc of the unit circle, then the arc, both as `ellipse` maps them. Angles are in radians.
  void ArcTo(const Matrix& ellipse, double start, double sweep);
  void Close();

  // The closed figure that the matrix makes of the box.
  void AddBox(const Box& box, const Matrix& matrix);
  void Append(const Path& other);
  // The next line begins a figure of its own.
  void EndFigure() { ended_ = true; }

  bool hasOpenFigure() const { return !empty() && !ended_; }
  bool empty() const { return nodes_.empty(); }
  std::span<const Node> nodes() const { return nodes_.span(); }
  Budget& budget() const { return nodes_.budget(); }
  // Of a path that is not empty.
  Box Bounds() const;
  bool IsUprightBox() const;

  void ForEachFigure(Callback<void(Figure)> visit) const;

 private:
  void Add(Point point, bool starts);

  List<Node> nodes_;
  bool ended_ = false;
};

}  // namespace inkcount::gdi
