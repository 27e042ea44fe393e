// Constant alpha, soft masks and transparency groups.
#pragma once

#include <cstdint>

#include "xpsrip/pdi/state/context.h"

namespace inkcount {

// Takes effect with the next page.
inline void PDIRsetTransparency(PDIContext& context, bool enabled) { context.transparency = enabled; }
inline bool PDIRcurrentTransparency(const PDIContext& context) { return context.transparency; }

// The target, if there is one, gets alpha * 255, truncated. kDeviceFailure when it refuses.
PDIError PDIRsetCA(PDIContext& context, float alpha);
inline float PDIRcurrentCA(const PDIContext& context) { return context.constantAlpha; }

// Null for no mask. `outside` is the mask's value beyond its rectangle. The current one is context.softMask.
PDIError PDIRsetSoftMask(PDIContext& context, Ref<DLImage> mask, uint8_t outside);

// Puts the constant alpha back when it goes.
class PDIAlphaGuard {
 public:
  explicit PDIAlphaGuard(PDIContext& context) : context_(context), saved_(context.constantAlpha) {}
  PDIAlphaGuard(const PDIAlphaGuard&) = delete;
  PDIAlphaGuard& operator=(const PDIAlphaGuard&) = delete;
  ~PDIAlphaGuard() { static_cast<void>(Restore()); }

  // Goes back early, for a caller that wants the status; may be repeated.
  PDIError Restore() const { return PDIRsetCA(context_, saved_); }

 private:
  PDIContext& context_;
  float saved_;
};

// Holds a transparency group once PDIRbeginGroup has succeeded, and ends it when it goes.
class PDIGroupGuard {
 public:
  PDIGroupGuard() = default;
  PDIGroupGuard(const PDIGroupGuard&) = delete;
  PDIGroupGuard& operator=(const PDIGroupGuard&) = delete;
  ~PDIGroupGuard() { static_cast<void>(PDIRendGroup()); }

  // The group's target becomes the current one. kDeviceFailure without a blend space, kOutOfMemory when the target
  // refuses the group.
  PDIError PDIRbeginGroup(PDIContext& context, const DLGroupParams& params);
  // Ends the group early, for a caller that wants the status; does nothing when none is held.
  PDIError PDIRendGroup();

  bool isOpen() const { return context_ != nullptr; }

 private:
  PDIContext* context_ = nullptr;
  Ref<DLRenderer> root_;        // A group whose page was abandoned meanwhile must not be ended on the next.
  Ref<DLImage> outerSoftMask_;  // It applies to the group as a whole; the content starts without one.
};

}  // namespace inkcount
