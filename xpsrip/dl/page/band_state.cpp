// How a band catches up with the state of its page.
#include <cstdio>
#include <utility>

#include "xpsrip/dl/page/band.h"

namespace inkcount {
namespace {

// The clip of the chain that lies `depth` deep, or the chain's top when it is not that long.
template <class Clip>
Clip* AncestorAt(Clip* clip, int depth) {
  while (clip && clip->depth() > depth) clip = clip->parent();
  return clip;
}

}  // namespace

// A gradient changes the paint alone for each of its strips, and then all else that the target was told still holds.
DLStatus DLBand::CatchUp(const DLPageState& state) {
  if (!target_ || revision_ < state.otherRevision) RETURN_IF_FAILED(CatchUpOther(state));
  if (!paintKnown_ || state.paintRevision > revision_) RETURN_IF_FAILED(SetPaint(state));
  RETURN_IF_FAILED(SetSpace(state.space));
  RETURN_IF_FAILED(SetTransform(state, state.transform));
  SummarizePaint(state);
  revision_ = state.revision;
  return DLStatus::kOk;
}

// What the paint is set under.
DLStatus DLBand::CatchUpOther(const DLPageState& state) {
  if (!target_) {
    target_ = list_ = DLBuildCreate(*context_, state.colorFormat, limit_, box_.y0, box_.height());
    if (!target_) return DLStatus::kOutOfMemory;
  }
  RETURN_IF_FAILED(SetRop(state));
  if (state.overrideRevision > revision_) RETURN_IF_FAILED(CatchUpOverride(state));
  if (state.composites) RETURN_IF_FAILED(OpenGroups(state));
  RETURN_IF_FAILED(SetClip(state.clip.get()));
  return state.composites ? SetCompositing(state, state.depth) : DLStatus::kOk;
}

// The code and the modes by which the paint meets what lies under it.
DLStatus DLBand::SetRop(const DLPageState& state) {
  RETURN_IF_FAILED(Accept(target_->DLSetROP(state.rop)));
  RETURN_IF_FAILED(Accept(target_->DLSetPaintMode(state.paintMode)));
  return Accept(target_->DLSetAuxState(state.auxState));
}

// After a change to the screens or to what overrides the transform, the transform is set again, and with it what
// overrides it; screens that do not follow the transform are set now.
DLStatus DLBand::CatchUpOverride(const DLPageState& state) {
  transform_.reset();
  paintKnown_ = paintKnown_ && !state.paint.pattern;  // Screens that follow a pattern would replace it.
  if (state.screens.count == 0 || state.screensOverTransform) return DLStatus::kOk;
  return Accept(target_->DLSetScreens(state.screens));
}

// Each group begins under the clip and the compositing that were in force when it began on the page.
DLStatus DLBand::PrepareGroup(const DLPageState& state, int depth) {
  RETURN_IF_FAILED(SetClip(state.levels[depth].clip.get()));
  RETURN_IF_FAILED(SetCompositing(state, depth - 1));
  RETURN_IF_FAILED(SetTransform(state, state.transform));
  return groups_.ReserveMore(1) ? DLStatus::kOk : DLStatus::kOutOfMemory;
}

DLStatus DLBand::OpenGroups(const DLPageState& state) {
  for (int depth = static_cast<int>(groups_.size()) + 1; depth <= state.depth; ++depth) {
    if (const DLStatus status = PrepareGroup(state, depth); Failed(status)) {
      std::printf("FATAL: DLPageNMflush failed!\n");
      return status;
    }
    const DLPageLevel& group = state.levels[depth];
    if (!target_->DLBeginGroup({group.blendSpace, group.knockout, group.isolated})) {
      std::printf("DLPageNMflush fatal error, DLBeginGroup returned NULL\n");
      return DLStatus::kFatal;
    }
    groups_.pushReserved(
        {std::exchange(groupMarks_, {}), std::exchange(groupTranslucent_, false), std::exchange(compositing_, {})});
    paintKnown_ = paintKnown_ && state.paint.kind == DLPagePaint::Kind::kSolid;
  }
  return DLStatus::kOk;
}

// Pops until the top is a clip of that chain.
DLStatus DLBand::PopClipsTo(const DLClip* clip) {
  while (const DLClip* top = target_->clipTop()) {
    clip = AncestorAt(clip, top->depth());
    if (clip == top) break;
    RETURN_IF_FAILED(Accept(target_->DLPopClip()));
  }
  return DLStatus::kOk;
}

DLStatus DLBand::SetClip(DLClip* clip) {
  RETURN_IF_FAILED(PopClipsTo(clip));
  for (const DLClip* top; (top = target_->clipTop()) != clip;) {
    RETURN_IF_FAILED(Accept(target_->DLPushClip(Ref(AncestorAt(clip, top ? top->depth() + 1 : 1)))));
  }
  return DLStatus::kOk;
}

DLStatus DLBand::SetCompositing(const DLPageState& state, int depth) {
  const DLCompositing& wanted = state.levels[depth].compositing;
  if (wanted.alpha != compositing_.alpha) RETURN_IF_FAILED(target_->DLSetAlpha(wanted.alpha));
  if (wanted.alphaMode != compositing_.alphaMode) RETURN_IF_FAILED(target_->DLSetAlphaMode(wanted.alphaMode));
  if (wanted.blendMode != compositing_.blendMode) RETURN_IF_FAILED(target_->DLSetBlendMode(wanted.blendMode));
  if (wanted.softMask != compositing_.softMask || wanted.outsideMask != compositing_.outsideMask) {
    const Ref<DLImage>* piece =
        wanted.softMask ? DLMaskListFind(wanted.softMask->images.span(), box_.y0 / state.bandHeight, state.bandHeight)
                        : nullptr;
    RETURN_IF_FAILED(target_->DLSetSoftMask(piece ? DLSoftMaskListOf(*piece) : DLSoftMaskList(), wanted.outsideMask));
  }
  compositing_ = wanted;
  if (!wanted.Opaque()) NoteTranslucent();
  return DLStatus::kOk;
}

DLStatus DLBand::SetPaint(const DLPageState& state) {
  const DLPagePaint& paint = state.paint;
  // Device colours need no space, but a pattern is screened when it is set.
  RETURN_IF_FAILED(SetSpace(state.composites ? paint.space : state.space));
  RETURN_IF_FAILED(SetTransform(state, state.composites ? paint.transform : state.transform));
  paintKnown_ = true;
  if (paint.kind == DLPagePaint::Kind::kSolid) return Accept(target_->DLSetColor(paint.color));
  if (paint.kind == DLPagePaint::Kind::kShading) return Accept(target_->DLSetShading(paint.shading));

  // A renderer lays out its tiles when it gets the pattern, so the origin goes first.
  RETURN_IF_FAILED(Accept(target_->DLSetPatternOrigin(state.patternOrigin.x, state.patternOrigin.y)));
  RETURN_IF_FAILED(Accept(target_->DLSetPattern(paint.pattern)));
  return paint.kind == DLPagePaint::Kind::kPattern ? DLStatus::kOk : Accept(target_->DLSetColorKeep(paint.color));
}

DLStatus DLBand::SetSpace(const Ref<DLColorSpace>& space) {
  if (space_ && *space_ == space) return DLStatus::kOk;
  space_ = space;
  return target_->DLSetColorSpace(space);
}

DLStatus DLBand::SetTransform(const DLPageState& state, const Ref<RMData>& transform) {
  if (transform_ && *transform_ == transform) return DLStatus::kOk;
  transform_ = transform;
  if (transform) RETURN_IF_FAILED(target_->DLSetColorTransform(transform));
  if (state.screensOverTransform) RETURN_IF_FAILED(Accept(target_->DLSetScreens(state.screens)));
  const std::optional<DLObjectTagElement>& kind = state.kindOverTransform;
  return kind ? Accept(target_->DLSetObjectTag(kind->kind, kind->mode)) : DLStatus::kOk;
}

// Accounts for every mark until the state changes again.
void DLBand::SummarizePaint(const DLPageState& state) {
  const DLPagePaint& paint = state.paint;
  if (state.composites) {
    // These are not device colours, and only a group renderer can convert a shading or a pattern.
    colors_.Forget(DLColorSummary::Hue::kAny);
    if (paint.kind == DLPagePaint::Kind::kShading) translucent_ = true;
    if (paint.pattern) NoteTranslucent();
    return;
  }
  if (paint.kind != DLPagePaint::Kind::kSolid) return colors_.Forget(DLColorSummary::Hue::kAny);
  colors_.Add(paint.color, state.colorFormat);
  const bool paintsClearMaskBits = DLPaintModeIncludes(state.paintMode, DLPaintMode::kOpaqueSource);
  const uint8_t code = paintsClearMaskBits && state.rop != kRopPaint ? state.rop : state.fillRop();
  if (code != kRopCopyPaint && code != kRopPaintAndKeep) colors_.Forget(DLColorSummary::Hue::kNeutral);
}

}  // namespace inkcount
