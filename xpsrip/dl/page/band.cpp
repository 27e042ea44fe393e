// A band's marks and groups, and its early render.
#include "xpsrip/dl/page/band.h"

#include <algorithm>
#include <utility>

#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/filter/filter.h"
#include "xpsrip/dl/replay.h"

namespace inkcount {
namespace {

bool ClipHasMask(const DLPageState& state) { return state.clip && state.clip->hasMask(); }

// The image sets every pixel of its box to one of its samples, whatever lay beneath, and every tag with it: it is
// copied through no mask, stencil or alpha, and each of its planes has samples to copy.
bool PaintsWhole(const DLPageState& state, const DLImage& image) {
  if (image.readyTags) return false;
  const bool stencils =
      state.paint.kind == DLPagePaint::Kind::kPattern || state.paint.kind == DLPagePaint::Kind::kColoredPattern;
  // In these modes, an image under a colour of blank paper is left out of the pixels but not of the tags.
  const bool mayDrop = state.paintMode == DLPaintMode::kTransparent || state.paintMode == DLPaintMode::kOpaqueSource;
  if (state.rop != kRopCopySource || stencils || mayDrop || ClipHasMask(state)) return false;
  const std::span<const DLPixmapPlane> planes = image.pixmap.planes();
  return std::none_of(planes.begin(), planes.end(), [](const DLPixmapPlane& plane) {
    return plane.id == DLPlaneId::kMask || DLIsCoveragePlane(plane.id) || plane.width < 1 || plane.height < 1;
  });
}

}  // namespace

DLBand::DLBand(DLContext& context, const PixelBox& box, uint64_t limit)
    : context_(&context), box_(box), limit_(limit), reach_(box), groups_(context.pool) {}

// The last element of the list was painted under the very state that the new mark has, the colour aside.
bool DLBand::CanMerge(const DLPageState& state) const {
  return list_ && !state.composites && revision_ >= state.otherRevision && state.FillsReplace();
}

DLStatus DLBand::FillRect(const DLPageState& state, const PixelBox& bounds, const PixelBox& rect) {
  if (CanMerge(state)) {
    const DLMergeResult merge = list_->DLBuildMergeRect(rect, state.paintRevision > revision_);
    if (merge == DLMergeResult::kRedundant) return DLStatus::kOk;
    if (merge == DLMergeResult::kRecolor) return CatchUp(state);
  }
  // Under a clip with a mask, the rectangle is no longer painted whole.
  const bool covers = state.FillsReplace() && !ClipHasMask(state);
  const auto fill = [&](DLRenderer& target) { return target.DLFillRect(rect); };
  return Draw(state, bounds, fill, covers ? DLMarkCover::kSolid : DLMarkCover::kPartly);
}

DLStatus DLBand::FillTrapezoid(const DLPageState& state, const PixelBox& bounds, const DLTrapezoid& trapezoid) {
  const bool whole = trapezoid.y >= box_.y0 && trapezoid.lastRow() <= box_.y1;
  const DLTrapezoid slice = whole ? trapezoid : trapezoid.Slice(box_.y0, box_.y1);
  const PixelBox sliceBounds = whole ? bounds : bounds.Intersect(slice.Bounds());
  if (sliceBounds.empty()) return DLStatus::kOk;
  if (CanMerge(state)) list_->DLBuildMergeTrapezoid(slice);
  return Draw(state, sliceBounds, [&](DLRenderer& target) { return target.DLFillTrapezoid(slice); });
}

DLStatus DLBand::DrawImage(const DLPageState& state, const PixelBox& bounds, const Ref<DLImage>& image, bool hasAlpha) {
  const auto draw = [&](DLRenderer& target) { return target.DLDrawImage(image); };
  RETURN_IF_FAILED(Draw(state, bounds, draw, PaintsWhole(state, *image) ? DLMarkCover::kWhole : DLMarkCover::kPartly));
  if (hasAlpha) NoteTranslucent();
  colors_.Forget(image->neutral ? DLColorSummary::Hue::kNeutral : DLColorSummary::Hue::kAny);
  return DLStatus::kOk;
}

DLStatus DLBand::Erase(const DLPageState& state) {
  const auto erase = [](DLRenderer& target) { return target.DLErase(); };
  if (!state.FillsReplace() || state.clip || state.depth > 0) return Draw(state, box_, erase, DLMarkCover::kErase);

  // Nothing survives this erase, so the band starts afresh.
  target_.reset();
  *this = DLBand(*context_, box_, limit_);
  RETURN_IF_FAILED(Draw(state, {}, erase));
  erased_ = true;
  if (!state.composites) colors_.Reset(state.paint.color, state.colorFormat);
  return DLStatus::kOk;
}

// Every canvas of a document is a group, and nearly all of them change nothing: drawing the marks straight into the
// parent gives the same pixels when they are all opaque, and also when they meet none of the parent's earlier marks.
bool DLBand::CanDissolveGroup(const DLPageState& state) const {
  const DLPageLevel& group = state.level();
  const DLPageLevel& parent = state.levels[state.depth - 1];
  if (!parent.compositing.Opaque() || parent.compositing.alphaMode != DLAlphaMode::kOpacity) return false;
  if (!DLColorSpaceEqual(group.blendSpace.get(), parent.blendSpace.get())) return false;
  if (!groupTranslucent_) return true;
  return parent.isolated && !group.withinKnockout && groupMarks_.Intersect(groups_.back().marksBefore).empty();
}

DLStatus DLBand::EndGroup(const DLPageState& state) {
  if (std::cmp_less(groups_.size(), state.depth)) return DLStatus::kOk;
  RETURN_IF_FAILED(PopClipsTo(state.level().clip.get()));
  OpenGroup& outer = groups_.back();
  if (CanDissolveGroup(state)) {
    list_->DissolveGroup();
  } else {
    if (!target_->DLEndGroup()) return DLStatus::kOutOfMemory;
    compositing_ = std::move(outer.compositingBefore);
    // Not all that was set in a group flows back out of it.
    paintKnown_ = false;
    space_.reset();
    transform_.reset();
  }
  groupMarks_ = groupMarks_.Union(outer.marksBefore);
  groupTranslucent_ = groupTranslucent_ || outer.translucentBefore;
  groups_.pop_back();
  return DLStatus::kOk;
}

DLStatus DLBand::Finish(const DLPageState& state) {
  if (!target_) return DLStatus::kOk;
  RETURN_IF_FAILED(PopClipsTo(state.clip.get()));
  return target_->DLFinish();
}

// From here on the band is painted directly, pixels and tags at once. Without the memory for that it stays a list.
void DLBand::RenderEarly() {
  renderFailed_ = true;
  PMPool& pool = context_->pool;
  const PixelBox words = DLWholeWords(box_);
  PoolPtr<DLBandRaster> raster = MakePooled<DLBandRaster>(pool);
  if (!raster || Failed(DLRasterCreate(list_->colorFormat(), words, pool, raster->pixels)) ||
      Failed(DLRasterCreate(ColorFormat::kTags, words, pool, raster->tags))) {
    return;
  }
  if (!erased_) {
    DLClearToPaper(raster->pixels);
    DLClearToPaper(raster->tags);
  }
  Ref<DLRenderer> both =
      DLTeeCreate(DLRenderCreate(*context_, raster->pixels), DLRenderCreate(*context_, raster->tags));
  if (!both || Failed(DLReplay(*list_, *both))) return;

  raster_ = std::move(raster);
  target_ = std::move(both);
  list_.reset();
  full_ = renderFailed_ = false;
}

}  // namespace inkcount
