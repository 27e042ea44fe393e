// Where the current path is built, in device space.
//
// The store is a stack: a saved path stays where it is and new paths are built behind it. Brushes and glyphs save the
// path for every tile and every outline, so a copy or a buffer of their own for each would cost more than the drawing.
#pragma once

#include <span>

#include "xpsrip/pdi/path/path.h"

namespace inkcount {

// Everything that is needed to go back to a path.
struct PDIPathState {
  struct Position {
    size_t point = 0;
    size_t op = 0;
  };

  Position floor;  // what lies before it belongs to saved paths
  Position begin;
  Position end;
  PDIPoint lastPoint;  // a move that follows a move overwrites it
  size_t subpathStart = 0;
  PDIPathFlags flags;
};

// Whether a polygon's points are added in the order given or in the reverse order, as a mirroring matrix asks.
enum class PDIPointOrder : uint8_t { kAsGiven, kReversed };

class PDIPathStore {
 public:
  explicit PDIPathStore(PMPool& pool) : points_(pool, PMFlag::kEngine), ops_(pool, PMFlag::kEngine) {}

  PDIPath current() const { return {points_.span().subspan(begin_.point), ops_.span().subspan(begin_.op), flags_}; }
  bool empty() const { return ops_.size() == begin_.op; }
  PDIPoint currentPoint() const { return empty() ? PDIPoint{} : points_.back(); }

  PDIFigureFlags figureFlags() const { return figureFlags_; }
  void setFigureFlags(PDIFigureFlags flags) { figureFlags_ = flags; }
  void AddFlags(PDIPathFlags flags) { flags_.set(flags); }

  void Clear();
  // Room for this many further points.
  PDIError Reserve(size_t points);

  // A move that follows a move replaces it.
  PDIError MoveTo(PDIPoint p);
  // A line that is not stroked starts a subpath, and needs no current point.
  PDIError LineTo(PDIPoint p);
  PDIError CurveTo(PDIPoint c1, PDIPoint c2, PDIPoint end);
  PDIError Close();
  PDIError AddPolygon(std::span<const PDIPoint> points, PDIPointOrder order);
  PDIError ShiftPoints(size_t firstPoint, PDIPoint distance);

  // Restore goes back to a state from either. Only Save keeps the path safe from Clear in between.
  PDIPathState state() const;
  PDIPathState Save();
  void Restore(const PDIPathState& state);

  // Gives the memory back if no path is held; tells whether there was any.
  bool Reclaim();

 private:
  PDIError Add(PDIPathOp op, std::span<const PDIPoint> points);

  PoolVector<PDIPoint> points_;
  PoolVector<PDIPathOp> ops_;
  PDIPathState::Position floor_;
  PDIPathState::Position begin_;
  size_t subpathStart_ = 0;  // the point that closing returns to
  PDIPathFlags flags_;
  PDIFigureFlags figureFlags_;
  bool growing_ = false;
};

}  // namespace inkcount
