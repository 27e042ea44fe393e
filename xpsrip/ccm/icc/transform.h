// One direction of a profile under one intent: a short pipeline of curves, matrices and a lookup table. The stages
// read the profile's tables in place, so a transform must not outlive its profile's bytes.
#pragma once

#include <array>
#include <cassert>
#include <span>
#include <variant>

#include "xpsrip/ccm/icc/clut.h"
#include "xpsrip/ccm/icc/curve.h"
#include "xpsrip/ccm/icc/pcs.h"
#include "xpsrip/ccm/icc/signature.h"
#include "xpsrip/ccm/icc/tags.h"

namespace inkcount {

enum class ICCDirection { kToPCS = 0, kFromPCS = 1 };

// The values of one colour on its way through a pipeline.
using ICCValues = std::array<float, kMaxColorChannels>;

// Acts on the first three values.
struct ICCMatrixStage {
  ICCMatrix matrix = kICCIdentity;
  ICCTriple offset{};
};

struct ICCCurveStage {
  int count = 0;
  bool inverse = false;
  std::array<ICCCurve, kMaxColorChannels> curves;
};

// Scales a connection-space value in XYZ, for the absolute colorimetric intent.
struct ICCAdaptationStage {
  ICCSpace connectionSpace;
  ICCTriple scale;
};

using ICCStage = std::variant<ICCMatrixStage, ICCCurveStage, Clut, ICCAdaptationStage>;

void ICCStagesEval(std::span<const ICCStage> stages, ICCValues& values);

class ICCTransform {
 public:
  ICCTransform(const ICCHeader& header, ICCDirection direction);

  ICCDirection direction() const { return direction_; }
  ICCSpace connectionSpace() const { return connectionSpace_; }
  ICCSpace deviceSpace() const { return deviceSpace_; }
  int inChannels() const { return direction_ == ICCDirection::kToPCS ? deviceChannels_ : 3; }
  int outChannels() const { return direction_ == ICCDirection::kToPCS ? 3 : deviceChannels_; }
  std::span<const ICCStage> stages() const { return {stages_.data(), stageCount_}; }

  // The builders never need more than eight.
  void ICCStageAdd(const ICCStage& stage) {
    assert(stageCount_ < stages_.size());
    stages_[stageCount_++] = stage;
  }
  // Drops the stages that do nothing.
  void Simplify();

  // Replaces inChannels() values by outChannels() values.
  void ICCTransformEval(ICCValues& values) const;

  ICCNamedColorTable namedColors;

 private:
  ICCDirection direction_;
  ICCSpace connectionSpace_;
  ICCSpace deviceSpace_;
  int deviceChannels_;
  size_t stageCount_ = 0;
  std::array<ICCStage, 8> stages_;
};

inline ICCTriple FirstThree(const ICCValues& values) { return {values[0], values[1], values[2]}; }
inline void SetFirstThree(ICCValues& values, const ICCTriple& triple) {
  for (size_t i = 0; i < triple.size(); ++i) values[i] = triple[i];
}

}  // namespace inkcount
