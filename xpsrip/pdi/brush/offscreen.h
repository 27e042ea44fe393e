// Drawing that goes somewhere else for a while: into an opacity mask, a pattern cell, a glyph's shape.
#pragma once

#include <cstdint>
#include <utility>

#include "xpsrip/base/scope_guard.h"
#include "xpsrip/pdi/engine.h"

namespace inkcount {

// The drawing starts opaque and unmasked. Device, matrix, path, clip, alpha and soft mask come back when this goes;
// the earlier target has seen none of it.
class PDIOffscreen {
 public:
  explicit PDIOffscreen(PDIContext& context)
      : context_(context),
        device_(context),
        matrix_(context),
        path_(context),
        alpha_(context.constantAlpha, 1.0f),
        softMask_(context.softMask, nullptr) {}

  // Draws into the target, under the matrix and clip in force. Null is taken for lack of memory.
  PDIError Begin(Ref<DLRenderer> target) { return PDIsetdevice(context_, std::move(target)); }

  // The same on a device of its own, all of which is visible.
  PDIError Begin(Ref<DLRenderer> target, int32_t width, int32_t height) {
    context_.device.width = width;
    context_.device.height = height;
    context_.device.origin = {};
    PDIRinitclip(context_);
    return Begin(std::move(target));
  }

 private:
  PDIContext& context_;
  PDIDeviceGuard device_;
  PDIMatrixGuard matrix_;
  PDIPathGuard path_;
  ScopedValue<float> alpha_;
  ScopedValue<Ref<DLImage>> softMask_;
};

}  // namespace inkcount
