// The base of every target that stands in front of another and passes on what it does not change.
#pragma once

#include <utility>

#include "xpsrip/dl/renderer.h"

namespace inkcount {

// A filter is its own group target: it follows the wrapped target into its groups and out again.
class DLFilter : public DLRenderer {
 public:
  // A mirror receives all drawing as well, after the target; questions go to the target alone. With `mirrorGroups` it
  // begins and ends the groups too, and must then be its own group target, as filters and band renderers are.
  DLFilter(DLRendererKind kind, ColorFormat format, Ref<DLRenderer> target, Ref<DLRenderer> mirror = nullptr,
           bool mirrorGroups = false);

  DLStatus DLFinish() override;
  DLStatus DLSetColor(const DLColor& color) override;
  DLStatus DLSetShading(const DLShading& shading) override;
  DLStatus DLSetPattern(Ref<DLPatternCell> cell) override;
  DLStatus DLSetPatternOrigin(int32_t x, int32_t y) override;
  DLStatus DLSetColorKeep(const DLColor& color) override;
  DLStatus DLSetScreens(DLScreenSet screens) override;
  DLStatus DLSetColorSpace(Ref<DLColorSpace> space) override;
  DLStatus DLSetColorTransform(Ref<RMData> transform) override;
  DLStatus DLSetObjectTag(DLObjectKind kind, uint8_t mode) override;
  DLStatus DLPushClip(Ref<DLClip> clip) override;
  DLStatus DLPopClip() override;
  DLStatus DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) override;
  DLStatus DLFillRect(const PixelBox& box) override;
  DLStatus DLFillTrapezoid(const DLTrapezoid& trapezoid) override;
  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) override;
  DLStatus DLDrawImage(Ref<DLImage> image) override;
  DLStatus DLErase() override;
  DLStatus DLSetAlpha(uint8_t alpha) override;
  DLStatus DLSetSoftMask(DLSoftMaskList masks, uint8_t outside) override;
  DLStatus DLSetAlphaMode(DLAlphaMode mode) override;
  DLStatus DLSetBlendMode(DLBlendMode mode) override;
  DLRenderer* DLBeginGroup(const DLGroupParams& params) override;
  DLRenderer* DLEndGroup() override;
  DLStatus DLCopyOut(DLPixmap& pixmap) override { return target_->DLCopyOut(pixmap); }
  DLStatus DLCopyOutCells(DLPixmap& pixmap, DLReach& cells) override { return target_->DLCopyOutCells(pixmap, cells); }
  uint32_t DLHash() override { return target_->DLHash(); }
  DLStatus DLQuery(DLQueryRef query) override { return target_->DLQuery(query); }
  uint64_t DLGetInfo(DLInfoKind kind) override { return target_->DLGetInfo(kind); }
  DLStatus DLReclaimMemory(uint32_t flags, int urgency) override { return target_->DLReclaimMemory(flags, urgency); }
  DLStatus DLReserved(const DLAuxState& words) override { return target_->DLReserved(words); }

 protected:
  DLRenderer& target() const { return *target_; }

  DLStatus OnROPChanged() override;
  DLStatus OnPaintModeChanged() override;
  DLStatus OnAuxStateChanged() override;

 private:
  template <class Operation, class... Arguments>
  DLStatus Pass(Operation operation, Arguments&&... arguments);
  DLRenderer* Follow(DLRenderer* next);

  const Ref<DLRenderer> wrapped_;
  const Ref<DLRenderer> mirror_;
  const bool mirrorGroups_;
  DLRenderer* target_;  // wrapped_, or the target of its innermost open group.
};

// Whether the second target of a tee sees the groups, or only what is drawn in them.
enum class DLTeeGroups : uint8_t { kFirstOnly, kBoth };

// Draws into two targets at once. Null without memory, or when either is null.
Ref<DLRenderer> DLTeeCreate(Ref<DLRenderer> first, Ref<DLRenderer> second,
                            DLTeeGroups groups = DLTeeGroups::kFirstOnly);

// Converts colours and images from the space that is current on it into `destination`, solid colours and images by way
// of `intermediate` when that is given, and ignores all transparency. Of an image it converts only the samples that
// show within `window`. Null without memory, a target or a destination.
Ref<DLRenderer> DLColorConvertFilterCreate(Ref<DLRenderer> target, Ref<DLColorSpace> destination,
                                           Ref<DLColorSpace> intermediate, const PixelBox& window);

// Makes a tag renderer that covers `window` reflect transparency: translucent marks count as images, invisible ones
// as nothing, and alpha planes and soft masks become 1-bit masks. Null without memory or a target.
Ref<DLRenderer> DLObjectTypeFilterCreate(Ref<DLRenderer> target, const PixelBox& window);

}  // namespace inkcount
