// The bodies that targets share, and the two targets that draw nothing.
#include "xpsrip/dl/renderer.h"

#include <utility>

#include "xpsrip/dl/factories.h"

namespace inkcount {

DLRenderer::DLRenderer(DLContext& context, DLRendererKind kind, ColorFormat format)
    : context_(context), kind_(kind), colorFormat_(format), serial_(context.pool.NewSerial()) {}

DLRenderer::~DLRenderer() = default;

DLStatus DLRenderer::DLFinish() { return DLStatus::kOk; }
DLStatus DLRenderer::DLSetColor(const DLColor&) { return DLStatus::kOk; }
DLStatus DLRenderer::DLSetShading(const DLShading&) { return DLStatus::kOk; }
DLStatus DLRenderer::DLSetPattern(Ref<DLPatternCell>) { return DLStatus::kOk; }
DLStatus DLRenderer::DLSetPatternOrigin(int32_t, int32_t) { return DLStatus::kOk; }
DLStatus DLRenderer::DLSetColorKeep(const DLColor&) { return DLStatus::kOk; }
DLStatus DLRenderer::DLSetScreens(DLScreenSet) { return DLStatus::kOk; }
DLStatus DLRenderer::DLSetColorSpace(Ref<DLColorSpace>) { return DLStatus::kOk; }
DLStatus DLRenderer::DLSetColorTransform(Ref<RMData>) { return DLStatus::kOk; }
DLStatus DLRenderer::DLSetObjectTag(DLObjectKind, uint8_t) { return DLStatus::kOk; }
DLStatus DLRenderer::DLFillMask(Ref<DLMask>, int32_t, int32_t) { return DLStatus::kOk; }
DLStatus DLRenderer::DLFillRect(const PixelBox&) { return DLStatus::kOk; }
DLStatus DLRenderer::DLFillTrapezoid(const DLTrapezoid&) { return DLStatus::kOk; }
DLStatus DLRenderer::DLFillSpan(int32_t, int32_t, int32_t) { return DLStatus::kOk; }
DLStatus DLRenderer::DLDrawImage(Ref<DLImage>) { return DLStatus::kOk; }
DLStatus DLRenderer::DLErase() { return DLStatus::kOk; }
DLStatus DLRenderer::DLSetAlpha(uint8_t) { return DLStatus::kOk; }
DLStatus DLRenderer::DLSetSoftMask(DLSoftMaskList, uint8_t) { return DLStatus::kOk; }
DLStatus DLRenderer::DLSetAlphaMode(DLAlphaMode) { return DLStatus::kOk; }
DLStatus DLRenderer::DLSetBlendMode(DLBlendMode) { return DLStatus::kOk; }
// Answering `this` keeps a group's marks on the same target; null would tell the caller that the
// group failed.
DLRenderer* DLRenderer::DLBeginGroup(const DLGroupParams&) { return this; }
DLRenderer* DLRenderer::DLEndGroup() { return this; }
DLStatus DLRenderer::DLCopyOut(DLPixmap&) { return DLStatus::kOk; }

// DLCopyOut knows nothing of cells, so the whole box is declared written and the reader takes no
// pixel for spared.
DLStatus DLRenderer::DLCopyOutCells(DLPixmap& pixmap, DLReach& cells) {
  cells = DLReach::Whole(pixmap.box());
  return DLCopyOut(pixmap);
}
uint32_t DLRenderer::DLHash() { return 0; }
DLStatus DLRenderer::DLQuery(DLQueryRef query) { return DLQueryFormat(colorFormat_, query); }
uint64_t DLRenderer::DLGetInfo(DLInfoKind) { return 0; }
DLStatus DLRenderer::DLReclaimMemory(uint32_t, int) { return DLStatus::kNothingDone; }
DLStatus DLRenderer::DLReserved(const DLAuxState&) { return DLStatus::kOk; }
DLStatus DLRenderer::OnROPChanged() { return DLStatus::kOk; }
DLStatus DLRenderer::OnPaintModeChanged() { return DLStatus::kOk; }
DLStatus DLRenderer::OnAuxStateChanged() { return DLStatus::kOk; }

// The stack is a chain of parent links. With A on top, a clip without a parent or with parent A is
// taken, but one whose parent is B is refused, as popping it would lead to B instead of A. The top
// itself is refused because linking it under itself would close the chain into a loop.
DLStatus DLRenderer::DLPushClip(Ref<DLClip> clip) {
  if (clip == clipTop_ || (clip->parent() && clip->parent() != clipTop())) return DLStatus::kClipNotChild;
  PushAnyClip(std::move(clip));
  return DLStatus::kOk;
}

// The link must come before the move: it needs the old top, which the assignment replaces, and
// `clip` is empty afterwards.
void DLRenderer::PushAnyClip(Ref<DLClip> clip) {
  clip->DLClipLinkParent(clipTop_);
  clipTop_ = std::move(clip);
}

DLStatus DLRenderer::DLPopClip() {
  if (!clipTop_) return DLStatus::kClipStackEmpty;
  clipTop_ = clipTop_->parentRef();
  return DLStatus::kOk;
}

// There is one slot, so a nested group has to be opened on the child; a second call here would
// release the first child. A null child comes back as null, which is DLBeginGroup's failure.
DLRenderer* DLRenderer::OpenGroup(Ref<DLRenderer> child) {
  openGroup_ = std::move(child);
  return openGroup_.get();
}

// Called from within the child's DLEndGroup, which must therefore touch none of its members
// afterwards.
DLRenderer* DLRenderer::CloseGroup() {
  openGroup_.reset();
  return this;
}

namespace {

class DLNull final : public DLRenderer {
 public:
  DLNull(DLContext& context, ColorFormat format) : DLRenderer(context, DLRendererKind::kNull, format) {}
};

class DLNullGroup final : public DLRenderer {
 public:
  // The parent is held by plain reference: it owns this object, and a counted reference back would
  // keep both alive.
  DLNullGroup(DLRenderer& parent, ColorFormat format)
      : DLRenderer(parent.context(), DLRendererKind::kNullGroup, format), parent_(parent) {}

  // The clips pushed in a group are children of one that only its parent has seen.
  DLStatus DLPushClip(Ref<DLClip> clip) override {
    PushAnyClip(std::move(clip));
    return DLStatus::kOk;
  }

  DLRenderer* DLBeginGroup(const DLGroupParams&) override {
    ++depth_;
    return this;
  }

  // With one nested group depth_ is 1: the first end answers `this` and leaves 0, the second finds
  // 0 and closes. The -1 then left in depth_ is not read again, as CloseGroup destroys this
  // object.
  DLRenderer* DLEndGroup() override { return depth_-- > 0 ? this : parent_.CloseGroup(); }

 private:
  DLRenderer& parent_;
  int depth_ = 0;
};

}  // namespace

Ref<DLRenderer> DLNullCreate(DLContext& context, ColorFormat format) {
  return MakeRef<DLNull>(context.pool, context, format);
}

DLRenderer* DLNullGroupCreate(DLRenderer& parent, ColorFormat format) {
  return parent.OpenGroup(MakeRef<DLNullGroup>(parent.pool(), parent, format));
}

}  // namespace inkcount
