// Operators that narrow, save and question the current clip.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "xpsrip/pdi/state/context.h"

namespace inkcount {

// Makes the whole device the clip.
void PDIRinitclip(PDIContext& context);

// Narrows the clip to the current path, which stays. A failure leaves the clip as it was.
PDIError PDIRclip(PDIContext& context, PDIFillRule rule = PDIFillRule::kNonZero);
inline PDIError PDIReoclip(PDIContext& context) { return PDIRclip(context, PDIFillRule::kEvenOdd); }

// Forgets the remembered clips and gives the working buffers back; called at the end of a page.
void PDIClipCacheClear(PDIContext& context);

// Holds a saved clip once PDIRclipsave has succeeded, and makes it current again when it goes.
class PDIClipGuard {
 public:
  PDIClipGuard() = default;
  PDIClipGuard(const PDIClipGuard&) = delete;
  PDIClipGuard& operator=(const PDIClipGuard&) = delete;
  ~PDIClipGuard() { PDIRcliprestore(); }

  // kOutOfMemory when 50 clips are saved already.
  PDIError PDIRclipsave(PDIContext& context);
  // Restores early; does nothing when no clip is held.
  void PDIRcliprestore();

 private:
  PDIContext* context_ = nullptr;
  PDIClipRegion saved_;
  int savedClipCount_ = 0;
};

// The clip's box in device space (for the whole device: 0, 0, width - 1, height - 1), or kNothingToPaint.
PDIError PDIRclipbboxds(const PDIContext& context, PDIBox& box);

// The same in user space; kNoCurrentPoint when nothing is visible, kUndefinedResult under a singular CTM.
PDIError PDIRclipbbox(const PDIContext& context, PDIBox& box);

// The device box that the path and the clip have in common. When they have no area in common, `apart` says whose box
// is given; when there is only one of them, its box; when neither, kNothingToPaint.
enum class PDIBoxWhenApart { kClip, kPath };
PDIError PDIRpathclipbboxds(const PDIContext& context, PDIBox& box, PDIBoxWhenApart apart);

// How the pixels that a device box touches lie to the clip.
inline PDIClipRelation PDIRcliptestbox(const PDIContext& context, const PDIBox& box) {
  return context.clip.PDIClipTestBox(box);
}
inline PDIClipRelation PDIRcliptestibox(const PDIContext& context, const PixelBox& box) {
  return PDIRcliptestbox(context, PDIBox::From(box));
}

// The clip's box, truncated to whole pixels, when the clip is an upright rectangle.
inline std::optional<PixelBox> PDIRclipisrect(const PDIContext& context) { return context.clip.PDIClipIsRect(); }

// Draws the clip into a 1-bit mask that covers `maskBox`, in rows of whole 32-bit words with the leftmost pixel in the
// most significant bit. Only columns `left` to `right` are drawn; all other bits are cleared. kBadArgument when
// `words` is too short.
PDIError PDIRclipmask(const PDIContext& context, int32_t left, int32_t right, const PixelBox& maskBox,
                      std::span<uint32_t> words);

}  // namespace inkcount
