// A path as its readers see it: points, and one operation byte for each segment.
#pragma once

#include <cstdint>
#include <span>

#include "xpsrip/base/flags.h"
#include "xpsrip/base/matrix.h"
#include "xpsrip/pdi/error.h"
#include "xpsrip/pdi/path/cubic.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

enum class PDIFillRule : uint8_t {
  kNonZero = 0,
  kEvenOdd = 1,
  kOutline = 2,  // only the pixels that the sides touch, except that a rectangle is solid; not for clips or brushes
};

// Which pixels belong to a shape. A centre exactly on a left or top edge is outside, on a right or bottom edge inside.
enum class PDIPixelRule : uint8_t { kTouched = 0, kCentre = 1 };

enum class PDIPathVerb : uint8_t { kMove = 1, kLine = 2, kCurve = 3 };

// Marks on a line or a curve; a move carries none.
enum class PDIFigureFlag : uint8_t {
  kNotStroked = 0x10,
  kClosing = 0x20,       // the line that closes a subpath; set by closing it, never by the caller
  kNoMiter = 0x40,       // miters are clipped at half the line width
  kArcConnector = 0x80,  // the line from the current point to the start of an arc
};
using PDIFigureFlags = Flags<PDIFigureFlag>;

enum class PDIPathFlag : uint8_t {
  kUnstrokable = 1,   // glyph outlines carry this flag and the next
  kPixelCentres = 2,  // filled by the pixel-centre rule, whatever the graphics state says
  kFastFill = 4,      // with kPixelCentres: filled with dropout control
};
using PDIPathFlags = Flags<PDIPathFlag>;

struct PDIPathOp {
  PDIPathVerb verb = PDIPathVerb::kMove;
  PDIFigureFlags flags;

  size_t pointCount() const { return verb == PDIPathVerb::kCurve ? 3 : 1; }
};

struct PDIPathSegment : PDIPathOp {
  std::span<const PDIPoint> points;  // a curve's two control points, then the end point

  PDIPoint end() const { return points.back(); }
  PDICubic CurveFrom(PDIPoint start) const {
    return {start.As<double>(), points[0].As<double>(), points[1].As<double>(), points[2].As<double>()};
  }
  bool closes() const { return flags.has(PDIFigureFlag::kClosing); }
  bool stroked() const { return !flags.has(PDIFigureFlag::kNotStroked); }
};

// A view of a path, iterated by segment. It begins with a move, and all its points are finite.
struct PDIPath {
  class Iterator {
   public:
    Iterator(const PDIPathOp* op, const PDIPoint* point) : op_(op), point_(point) {}
    PDIPathSegment operator*() const { return {*op_, {point_, op_->pointCount()}}; }
    Iterator& operator++() {
      point_ += (op_++)->pointCount();
      return *this;
    }
    bool operator==(const Iterator& other) const { return op_ == other.op_; }

   private:
    const PDIPathOp* op_;
    const PDIPoint* point_;
  };

  std::span<const PDIPoint> points;
  std::span<const PDIPathOp> ops;
  PDIPathFlags flags;

  bool empty() const { return ops.empty(); }
  Iterator begin() const { return {ops.data(), points.data()}; }
  Iterator end() const { return {ops.data() + ops.size(), nullptr}; }
};

// A path that outlives the store it was built in.
class PDIOwnedPath {
 public:
  explicit PDIOwnedPath(PMPool& pool) : points_(pool, PMFlag::kEngine), ops_(pool, PMFlag::kEngine) {}

  // Replaces the contents; they are empty after a failure.
  PDIError PDIPathCopy(const PDIPath& source);

  PDIPath path() const { return {points_.span(), ops_.span(), flags_}; }

 private:
  PoolVector<PDIPoint> points_;
  PoolVector<PDIPathOp> ops_;
  PDIPathFlags flags_;
};

}  // namespace inkcount
