// Transparency settings on their way to the target.
#include "xpsrip/pdi/state/transparency.h"

#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/pdi/state/device.h"

namespace inkcount {

PDIError PDIRsetCA(PDIContext& context, float alpha) {
  context.constantAlpha = alpha;
  DLRenderer* const target = context.device.target;
  if (target && Failed(PDIMapTargetStatus(target->DLSetAlpha(SaturateCast<uint8_t>(alpha * kDLOpaque))))) {
    return PDIError::kDeviceFailure;
  }
  return PDIError::kOk;
}

PDIError PDIRsetSoftMask(PDIContext& context, Ref<DLImage> mask, uint8_t outside) {
  RETURN_IF_FAILED(PDIBeginPage(context));
  context.softMask = std::move(mask);
  const DLStatus status = context.device.target->DLSetSoftMask(DLSoftMaskListOf(context.softMask), outside);
  return PDIMemoryStatus(!Failed(PDIMapTargetStatus(status)));
}

PDIError PDIGroupGuard::PDIRbeginGroup(PDIContext& context, const DLGroupParams& params) {
  RETURN_IF_FAILED(PDIRendGroup());
  RETURN_IF_FAILED(PDIBeginPage(context));
  if (!params.blendSpace) return PDIError::kDeviceFailure;
  DLRenderer* const groupTarget = context.device.target->DLBeginGroup(params);
  if (!groupTarget) return PDIError::kOutOfMemory;
  context.device.target = groupTarget;
  if (!params.isolated) DLSetNonIsolatedFlag(context);
  context_ = &context;
  root_ = context.device.root;
  outerSoftMask_ = std::move(context.softMask);
  return PDIError::kOk;
}

PDIError PDIGroupGuard::PDIRendGroup() {
  if (!isOpen()) return PDIError::kOk;
  PDIContext& context = *std::exchange(context_, nullptr);
  PDIDevice& device = context.device;
  Ref<DLImage> outerSoftMask = std::move(outerSoftMask_);
  if (std::exchange(root_, nullptr) != device.root) return PDIError::kOk;
  context.softMask = std::move(outerSoftMask);
  DLRenderer* const outerTarget = device.target->DLEndGroup();
  // After a failure the group's own target may be gone.
  device.target = outerTarget ? outerTarget : device.root.get();
  return PDIMemoryStatus(outerTarget != nullptr);
}

}  // namespace inkcount
