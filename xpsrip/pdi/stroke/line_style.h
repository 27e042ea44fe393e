// What a stroke looks like. Lengths are in user space.
#pragma once

#include <cstdint>
#include <span>

#include "xpsrip/pdi/error.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

enum class PDILineCap : uint8_t { kFlat = 0, kRound = 1, kSquare = 2, kTriangle = 3 };

enum class PDILineJoin : uint8_t {
  kMiter = 0,  // bevelled beyond the miter limit
  kRound = 1,
  kBevel = 2,
  kLikeDashCap = 3,
  kTriangle = 4,
  kDeadBandClippedMiter = 5,  // the two "dead band" miters are also bevelled just short of the limit
  kDeadBandMiter = 6,
  kThroughCentre = 7,
  kClippedMiter = 8,  // cut off at the miter limit; the miter of XPS
};

struct PDILineStyle {
  float width = 1;
  float miterLimit = 10;  // in half widths from the vertex
  PDILineJoin join = PDILineJoin::kMiter;
  PDILineCap startCap = PDILineCap::kFlat;
  PDILineCap endCap = PDILineCap::kFlat;
  PDILineCap dashCap = PDILineCap::kFlat;
};

enum class PDIDashMode : uint8_t {
  kAlongPath = 0,
  kFitSegments = 1,  // shrunk so that every segment holds whole patterns; without a pattern, as kVertexDots
  kVertexDots = 2,   // only a dot of the dash cap's shape at every vertex
};

// Lengths that alternate between dash and gap; an odd count repeats with the two exchanged.
class PDIDashPattern {
 public:
  explicit PDIDashPattern(PMPool& pool) : ends_(pool, PMFlag::kEngine) {}

  // No lengths, lengths whose sum is 0 and lengths that are not numbers mean a solid line; so does a failure. Signs
  // are ignored, and an infinite dash or gap never ends.
  PDIError Set(std::span<const float> lengths, float phase, PDIDashMode mode);
  void Clear();

  bool isSolid() const { return ends_.empty(); }
  PDIDashMode mode() const { return mode_; }
  // How many lengths were given.
  size_t count() const { return count_; }
  // Where each dash and each gap of one period ends; always an even number of them.
  std::span<const double> ends() const { return ends_.span(); }
  double period() const { return isSolid() ? 0 : ends_.back(); }
  // Where in the period a subpath starts.
  double phase() const { return phase_; }

 private:
  PoolVector<double> ends_;
  size_t count_ = 0;
  double phase_ = 0;
  PDIDashMode mode_ = PDIDashMode::kAlongPath;
};

}  // namespace inkcount
