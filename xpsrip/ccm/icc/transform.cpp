/*
 * Runs a colour through a pipeline by applying its stages in order, each overwriting the same
 * array of values. The visitor picks the Apply overload for the kind of stage, so a new kind needs
 * an overload here. Simplify shortens the pipeline once it has been built, and ICCTransformEval
 * then runs what is left.
 */
#include "xpsrip/ccm/icc/transform.h"

#include <algorithm>

namespace inkcount {
namespace {

void Apply(const ICCMatrixStage& stage, ICCValues& values) {
  const ICCTriple product = ICCMatrixApply(stage.matrix, FirstThree(values));
  for (int i = 0; i < 3; ++i) values[i] = product[i] + stage.offset[i];
}

void Apply(const ICCCurveStage& stage, ICCValues& values) {
  for (int i = 0; i < stage.count; ++i) {
    values[i] = stage.inverse ? stage.curves[i].EvaluateInverse(values[i]) : stage.curves[i].Evaluate(values[i]);
  }
}

void Apply(const Clut& clut, ICCValues& values) { ClutEvaluate(clut, values.data(), values.data()); }

// Scaling is done in XYZ, so a value in any other connection space is taken as Lab, converted,
// scaled and converted back.
void Apply(const ICCAdaptationStage& stage, ICCValues& values) {
  const bool lab = stage.connectionSpace != ICCSpace::kXYZ;
  ICCTriple xyz = lab ? ICCXYZFromLab(FirstThree(values), kICCIlluminant) : FirstThree(values);
  for (int i = 0; i < 3; ++i) xyz[i] *= stage.scale[i];
  SetFirstThree(values, lab ? ICCLabFromXYZ(xyz, kICCIlluminant) : xyz);
}

bool DoesNothing(const ICCStage& stage) {
  if (const auto* matrix = std::get_if<ICCMatrixStage>(&stage)) {
    return matrix->matrix == kICCIdentity && matrix->offset == ICCTriple{};
  }
  const auto* set = std::get_if<ICCCurveStage>(&stage);
  // Tests the whole array of curves, not just the first count.
  return set && std::all_of(set->curves.begin(), set->curves.end(), [](const ICCCurve& c) { return c.isIdentity(); });
}

}  // namespace

void ICCStagesEval(std::span<const ICCStage> stages, ICCValues& values) {
  for (const ICCStage& stage : stages) {
    std::visit([&](const auto& kind) { Apply(kind, values); }, stage);
  }
}

ICCTransform::ICCTransform(const ICCHeader& header, ICCDirection direction)
    : direction_(direction),
      connectionSpace_(header.connectionSpace),
      deviceSpace_(header.dataSpace),
      deviceChannels_(ICCChannelCount(header.dataSpace)) {}

// Curves are simplified first, so that one which reduces to the identity is seen as such when
// stages are dropped. The remaining stages keep their order, on which the result depends.
void ICCTransform::Simplify() {
  const std::span used(stages_.data(), stageCount_);
  for (ICCStage& stage : used) {
    if (auto* set = std::get_if<ICCCurveStage>(&stage)) {
      for (ICCCurve& curve : set->curves) curve.Simplify();
    }
  }
  stageCount_ = std::remove_if(used.begin(), used.end(), DoesNothing) - used.begin();
}

void ICCTransform::ICCTransformEval(ICCValues& values) const {
  // Clears what the caller left beyond the input channels, so that no stage picks it up.
  std::fill(values.begin() + inChannels(), values.end(), 0.0f);
  ICCStagesEval(stages(), values);
}

}  // namespace inkcount
