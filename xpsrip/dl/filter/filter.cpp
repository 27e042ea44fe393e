#include "xpsrip/dl/filter/filter.h"

namespace inkcount {

DLFilter::DLFilter(DLRendererKind kind, ColorFormat format, Ref<DLRenderer> target, Ref<DLRenderer> mirror,
                   bool mirrorGroups)
    : DLRenderer(target->context(), kind, format),
      wrapped_(std::move(target)),
      mirror_(std::move(mirror)),
      mirrorGroups_(mirrorGroups && mirror_),
      target_(wrapped_.get()) {}

template <class Operation, class... Arguments>
DLStatus DLFilter::Pass(Operation operation, Arguments&&... arguments) {
  if (!mirror_) return (target_->*operation)(std::forward<Arguments>(arguments)...);
  RETURN_IF_FAILED((target_->*operation)(arguments...));
  return ((*mirror_).*operation)(std::forward<Arguments>(arguments)...);
}

DLStatus DLFilter::DLFinish() { return Pass(&DLRenderer::DLFinish); }
DLStatus DLFilter::DLSetColor(const DLColor& color) { return Pass(&DLRenderer::DLSetColor, color); }
DLStatus DLFilter::DLSetShading(const DLShading& shading) { return Pass(&DLRenderer::DLSetShading, shading); }
DLStatus DLFilter::DLSetPattern(Ref<DLPatternCell> cell) { return Pass(&DLRenderer::DLSetPattern, std::move(cell)); }
DLStatus DLFilter::DLSetPatternOrigin(int32_t x, int32_t y) { return Pass(&DLRenderer::DLSetPatternOrigin, x, y); }
DLStatus DLFilter::DLSetColorKeep(const DLColor& color) { return Pass(&DLRenderer::DLSetColorKeep, color); }
DLStatus DLFilter::DLSetScreens(DLScreenSet screens) { return Pass(&DLRenderer::DLSetScreens, std::move(screens)); }

DLStatus DLFilter::DLSetColorSpace(Ref<DLColorSpace> space) {
  return Pass(&DLRenderer::DLSetColorSpace, std::move(space));
}

DLStatus DLFilter::DLSetColorTransform(Ref<RMData> transform) {
  return Pass(&DLRenderer::DLSetColorTransform, std::move(transform));
}

DLStatus DLFilter::DLSetObjectTag(DLObjectKind kind, uint8_t mode) {
  return Pass(&DLRenderer::DLSetObjectTag, kind, mode);
}

DLStatus DLFilter::DLPushClip(Ref<DLClip> clip) {
  RETURN_IF_FAILED(DLRenderer::DLPushClip(clip));
  return Pass(&DLRenderer::DLPushClip, std::move(clip));
}

DLStatus DLFilter::DLPopClip() {
  RETURN_IF_FAILED(DLRenderer::DLPopClip());
  return Pass(&DLRenderer::DLPopClip);
}

DLStatus DLFilter::DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) {
  return Pass(&DLRenderer::DLFillMask, std::move(mask), x, y);
}

DLStatus DLFilter::DLFillRect(const PixelBox& box) { return Pass(&DLRenderer::DLFillRect, box); }
DLStatus DLFilter::DLFillTrapezoid(const DLTrapezoid& trapezoid) {
  return Pass(&DLRenderer::DLFillTrapezoid, trapezoid);
}
DLStatus DLFilter::DLFillSpan(int32_t y, int32_t x0, int32_t x1) { return Pass(&DLRenderer::DLFillSpan, y, x0, x1); }
DLStatus DLFilter::DLDrawImage(Ref<DLImage> image) { return Pass(&DLRenderer::DLDrawImage, std::move(image)); }
DLStatus DLFilter::DLErase() { return Pass(&DLRenderer::DLErase); }
DLStatus DLFilter::DLSetAlpha(uint8_t alpha) { return Pass(&DLRenderer::DLSetAlpha, alpha); }

DLStatus DLFilter::DLSetSoftMask(DLSoftMaskList masks, uint8_t outside) {
  return Pass(&DLRenderer::DLSetSoftMask, masks, outside);
}

DLStatus DLFilter::DLSetAlphaMode(DLAlphaMode mode) { return Pass(&DLRenderer::DLSetAlphaMode, mode); }
DLStatus DLFilter::DLSetBlendMode(DLBlendMode mode) { return Pass(&DLRenderer::DLSetBlendMode, mode); }
DLStatus DLFilter::OnROPChanged() { return Pass(&DLRenderer::DLSetROP, rop()); }
DLStatus DLFilter::OnPaintModeChanged() { return Pass(&DLRenderer::DLSetPaintMode, paintMode()); }
DLStatus DLFilter::OnAuxStateChanged() { return Pass(&DLRenderer::DLSetAuxState, auxState()); }

DLRenderer* DLFilter::DLBeginGroup(const DLGroupParams& params) {
  if (mirrorGroups_ && !mirror_->DLBeginGroup(params)) return nullptr;
  return Follow(target_->DLBeginGroup(params));
}

DLRenderer* DLFilter::DLEndGroup() {
  const bool mirrorEnded = !mirrorGroups_ || mirror_->DLEndGroup();
  // A group's target is gone after its end, even one that failed.
  DLRenderer* resumed = Follow(std::exchange(target_, wrapped_.get())->DLEndGroup());
  return mirrorEnded ? resumed : nullptr;
}

DLRenderer* DLFilter::Follow(DLRenderer* next) {
  if (!next) return nullptr;
  target_ = next;
  return this;
}

Ref<DLRenderer> DLTeeCreate(Ref<DLRenderer> first, Ref<DLRenderer> second, DLTeeGroups groups) {
  if (!first || !second) return nullptr;
  return MakeRef<DLFilter>(first->pool(), DLRendererKind::kTee, first->colorFormat(), first, std::move(second),
                           groups == DLTeeGroups::kBoth);
}

}  // namespace inkcount
