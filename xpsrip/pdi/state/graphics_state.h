// Operators on the graphics state. The line style and the flatness are plain fields of context.graphics.
#pragma once

#include <span>
#include <utility>

#include "xpsrip/pdi/state/context.h"

namespace inkcount {

inline PDIError PDIRsetdash(PDIContext& context, std::span<const float> lengths, float phase,
                            PDIDashMode mode = PDIDashMode::kAlongPath) {
  return context.graphics.dash.Set(lengths, phase, mode);
}
inline const PDIDashPattern& PDIRcurrentdash(const PDIContext& context) { return context.graphics.dash; }

inline void PDIRsetpixelrule(PDIContext& context, PDIPixelRule rule) { context.graphics.pixelRule = rule; }
inline PDIPixelRule PDIRcurrentpixelrule(const PDIContext& context) { return context.graphics.pixelRule; }

inline void PDIRsetDarkenText(PDIContext& context, PDIDarkenText level) { context.darkenText = level; }
inline PDIDarkenText PDIRcurrentDarkenText(const PDIContext& context) { return context.darkenText; }

// Puts line style, dash pattern, flatness and pixel rule back when it goes. The dash pattern is moved aside rather than
// copied, which could fail: inside, lines are solid until PDIRsetdash.
class PDIGraphicsGuard {
 public:
  explicit PDIGraphicsGuard(PDIContext& context) : context_(context), saved_(std::move(context.graphics)) {
    context.graphics.dash.Clear();
  }
  PDIGraphicsGuard(const PDIGraphicsGuard&) = delete;
  PDIGraphicsGuard& operator=(const PDIGraphicsGuard&) = delete;
  ~PDIGraphicsGuard() { context_.graphics = std::move(saved_); }

 private:
  PDIContext& context_;
  PDIGraphicsState saved_;
};

}  // namespace inkcount
