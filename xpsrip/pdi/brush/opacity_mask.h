// Opacity masks: a brush whose alpha multiplies that of everything drawn while it is in force.
#pragma once

#include "xpsrip/pdi/brush/brush.h"
#include "xpsrip/pdi/state/context.h"

namespace inkcount {

enum class PDIOpacityMaskMode { kCanvas = 0, kGlyphRun = 1, kPath = 2 };

// Holds one opacity mask in force, and takes it away when it goes. It must go before the group that it was set in ends.
class PDIOpacityMaskGuard {
 public:
  PDIOpacityMaskGuard() = default;
  PDIOpacityMaskGuard(const PDIOpacityMaskGuard&) = delete;
  PDIOpacityMaskGuard& operator=(const PDIOpacityMaskGuard&) = delete;
  ~PDIOpacityMaskGuard() { static_cast<void>(PDIBrushRestoreOpacityMask()); }

  // Paints the brush over the box of the current path (of the clip, without a path), grown by the line width, and
  // replaces the current soft mask by the result. A small mask without partial values becomes a clip on the target
  // instead, except for a glyph run. A solid brush only lowers the constant alpha, which the caller puts back.
  // kTransparencyDisabled while transparency is off.
  PDIError PDIBrushSetOpacityMask(PDIContext& context, PDIBrush& brush, RMInfo* colorContext, PDIOpacityMaskMode mode);

  // Pops that clip or brings the earlier soft mask back; does nothing when no mask is held.
  PDIError PDIBrushRestoreOpacityMask();

 private:
  PDIError Install(PDIContext& context, Ref<DLImage> mask, PDIOpacityMaskMode mode);

  PDIContext* context_ = nullptr;
  Ref<DLRenderer> root_;  // A mask whose page was abandoned meanwhile must not be taken off the next.
  bool clipPushed_ = false;
  Ref<DLImage> saved_;
};

}  // namespace inkcount
