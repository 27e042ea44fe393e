// The life of a page, its drawing state and its groups.
#include "xpsrip/dl/page/page.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "xpsrip/base/checked.h"

namespace inkcount {
namespace {

// The counts must match as well as the screens. Two null entries are equal, while a null and a
// screen differ.
bool SameScreens(const DLScreenSet& a, const DLScreenSet& b) {
  return std::equal(
      a.screen.begin(), a.screen.begin() + a.count, b.screen.begin(), b.screen.begin() + b.count,
      [](const Ref<DLScreen>& x, const Ref<DLScreen>& y) { return x == y || (x && y && x->Compare(*y) == 0); });
}

}  // namespace

Ref<DLRenderer> DLPageCreate(DLContext& context, DLPageSetup setup) {
  if (setup.width < 1 || setup.height < 1 || setup.bandHeight < 1 || (setup.blendSpace && !setup.deviceSpace)) {
    return nullptr;
  }
  Ref<DLPage> page = MakeRef<DLPage>(context.pool, context, setup);
  // The constructor cannot report a failure, so the bands are made in a second step. The context's
  // soft mask is reset only once that has worked.
  if (!page || !page->CreateBands(setup.earlyRender)) return nullptr;
  context.softMask.reset();
  return page;
}

DLPage::DLPage(DLContext& context, const DLPageSetup& setup)
    : DLRenderer(context, DLRendererKind::kPage, setup.colorFormat),
      box_(PixelBox::FromSize(0, 0, setup.width, setup.height)),
      bandHeight_(setup.bandHeight),
      reach_(box_),
      bands_(context.pool),
      output_(context, setup.colorFormat, setup.deviceSpace, setup.blendSpace) {
  setColorSpace(setup.initialSpace);
  state_.colorFormat = setup.colorFormat;
  state_.bandHeight = setup.bandHeight;
  // The blend space alone decides whether the page composites. Much hangs on this: the format of
  // the colours, whether soft masks are kept, and whether the bands open groups.
  state_.composites = setup.blendSpace != nullptr;
  state_.space = setup.initialSpace;
  state_.level().blendSpace = setup.blendSpace;
  state_.level().reach = box_;
}

bool DLPage::CreateBands(bool earlyRender) {
  const int32_t height = state_.bandHeight;
  const uint64_t rasterBytes = SizeProduct(DLRowBytes(colorFormat(), box_.width()), height, PlaneCount(colorFormat()));
  // Nothing can be composited before the page is complete.
  const uint64_t limit = earlyRender && !state_.composites ? rasterBytes : DLRecorder::kNoLimit;
  const int32_t count = CeilDiv(box_.height(), height);
  if (!bands_.Reserve(count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    // The last band is cut to the page: 1000 rows in bands of 256 make four bands, the last with
    // rows 768 to 999. Space for all was reserved above, so pushing needs no check.
    bands_.pushReserved({context(), box_.Intersect(PixelBox::FromSize(0, i * height, box_.width(), height)), limit});
  }
  return true;
}

DLStatus DLPage::DLFinish() {
  RETURN_IF_FAILED(firstFailure_);
  // Refused before the page is marked as finished, so the host can end its groups and call again.
  // Once marked, a further call does nothing but repeat a remembered failure.
  if (state_.depth > 0) return DLStatus::kGroupsOpen;
  if (std::exchange(finished_, true)) return DLStatus::kOk;
  statistics_.Print();
  for (DLBand& band : bands_) RETURN_IF_FAILED(Remember(band.Finish(state_)));
  return DLStatus::kOk;
}

// The space and the transform are stored with the paint, because on a compositing page the bands
// set the paint under these and only then go over to the current ones.
void DLPage::SetPaint(DLPagePaint::Kind kind, Ref<DLPatternCell> pattern) {
  DLPagePaint& paint = state_.paint;
  paint.kind = kind;
  paint.pattern = std::move(pattern);
  paint.space = state_.space;
  paint.transform = state_.transform;
  state_.PaintChanged();
}

DLStatus DLPage::DLSetColor(const DLColor& color) {
  // A compositing page takes colours in the current space, so black is judged in that space's
  // format rather than the page's.
  const ColorFormat format = state_.composites && state_.space ? state_.space->colorFormat : colorFormat();
  paintColumn_ = DLColorIsBlack(color, format) ? PaintColumn::kBlack : PaintColumn::kSolid;
  emptyPattern_ = false;

  // The interpreter sets the colour anew for every path and glyph.
  DLPagePaint& paint = state_.paint;
  // An unchanged colour leaves the paint revision alone, and the bands need not be told again. The
  // space and transform are compared too, since the same numbers mean another colour under others.
  if (paint.kind != DLPagePaint::Kind::kSolid || paint.color != color || paint.space != state_.space ||
      paint.transform != state_.transform) {
    paint.color = color;
    SetPaint(DLPagePaint::Kind::kSolid, nullptr);
  }
  return DLStatus::kOk;
}

DLStatus DLPage::DLSetColorKeep(const DLColor& color) {
  if (state_.paint.pattern) {
    state_.paint.color = color;
    SetPaint(DLPagePaint::Kind::kColoredPattern, state_.paint.pattern);
  } else {
    RETURN_IF_FAILED(DLSetColor(color));
  }
  // Set last, because DLSetColor has just chosen the solid or black column.
  paintColumn_ = PaintColumn::kPattern;
  return DLStatus::kOk;
}

DLStatus DLPage::DLSetShading(const DLShading& shading) {
  paintColumn_ = PaintColumn::kShading;
  emptyPattern_ = false;
  state_.paint.shading = shading;
  SetPaint(DLPagePaint::Kind::kShading, nullptr);
  return DLStatus::kOk;
}

DLStatus DLPage::DLSetPattern(Ref<DLPatternCell> cell) {
  paintColumn_ = PaintColumn::kPattern;
  emptyPattern_ = !cell || cell->empty();
  // An empty pattern leaves a solid paint behind, but Dispatch drops every mark except images and
  // erases while the flag is set.
  if (emptyPattern_) {
    SetPaint(DLPagePaint::Kind::kSolid, nullptr);
    return DLStatus::kOk;
  }
  if (cell->pixmap) cell->list.reset();
  SetPaint(DLPagePaint::Kind::kPattern, std::move(cell));
  return DLStatus::kOk;
}

DLStatus DLPage::DLSetPatternOrigin(int32_t x, int32_t y) {
  state_.patternOrigin = {x, y};
  // Without a pattern the origin is only stored. A pattern set later marks the paint as changed
  // itself, and the bands then get the origin with it.
  if (state_.paint.pattern) state_.PaintChanged();
  return DLStatus::kOk;
}

DLStatus DLPage::DLSetScreens(DLScreenSet screens) {
  if (screens.count < 0 || screens.count > DLScreenSet::kMaxScreens) return DLStatus::kBadArgument;
  // The same screens are skipped only while they still override the transform. After a newer
  // transform they must be set again, even if they are equal.
  if (state_.screensOverTransform && SameScreens(screens, state_.screens)) return DLStatus::kOk;
  // Below 8 bits per component every screen must be there and yield its cache. This is checked
  // before any state changes, so a failure leaves the earlier screens in force.
  for (int i = 0; i < screens.count && BitsPerComponent(colorFormat()) < 8; ++i) {
    if (!screens.screen[i] || !screens.screen[i]->GetCache(colorFormat())) return DLStatus::kOutOfMemory;
  }
  output_.NoteScreens(screens);
  state_.screens = std::move(screens);
  state_.screensOverTransform = true;
  state_.OverrideChanged();
  return DLStatus::kOk;
}

DLStatus DLPage::DLSetColorSpace(Ref<DLColorSpace> space) {
  if (space == state_.space || DLColorSpaceEqual(space.get(), state_.space.get())) return DLStatus::kOk;
  setColorSpace(space);
  state_.space = std::move(space);
  state_.OtherChanged();
  return DLStatus::kOk;
}

DLStatus DLPage::DLSetColorTransform(Ref<RMData> transform) {
  if (!transform) return DLStatus::kOk;
  // Even the transform already in force cancels the tag and the screens set over it, so this comes
  // before the test for an unchanged one.
  if (state_.kindOverTransform || state_.screensOverTransform) {
    state_.kindOverTransform.reset();
    state_.screensOverTransform = false;
    state_.OverrideChanged();
  }
  if (transform == state_.transform) return DLStatus::kOk;
  // Must precede the move below, which empties `transform`.
  output_.NoteTransform(transform);
  state_.transform = std::move(transform);
  state_.OtherChanged();
  return DLStatus::kOk;
}

DLStatus DLPage::DLSetObjectTag(DLObjectKind kind, uint8_t mode) {
  // The kinds from kBlendedImage up are the display list's own.
  const DLObjectTagElement tag{kind < DLObjectKind::kBlendedImage ? kind : DLObjectKind::kNone, mode};
  if (std::exchange(state_.kindOverTransform, tag) != tag) state_.OverrideChanged();
  return DLStatus::kOk;
}

DLStatus DLPage::OnROPChanged() {
  state_.rop = rop();
  state_.OtherChanged();
  return DLStatus::kOk;
}

DLStatus DLPage::OnPaintModeChanged() {
  state_.paintMode = paintMode();
  state_.OtherChanged();
  return DLStatus::kOk;
}

DLStatus DLPage::OnAuxStateChanged() {
  state_.auxState = auxState();
  state_.OtherChanged();
  return DLStatus::kOk;
}

DLStatus DLPage::DLPushClip(Ref<DLClip> clip) {
  clip->DLClipLinkParent(clipTopRef());
  // A clip that misses the page is not pushed, so after kEmptyClip the caller has nothing to pop:
  // a pop would take the clip below it.
  if (clip->box().Intersect(box_).empty()) return DLStatus::kEmptyClip;
  RETURN_IF_FAILED(DLRenderer::DLPushClip(std::move(clip)));
  ClipChanged();
  return DLStatus::kOk;
}

DLStatus DLPage::DLPopClip() {
  // The clips that a group began under are not its own to pop.
  if (clipTopRef() == state_.level().clip) return DLStatus::kClipStackEmpty;
  RETURN_IF_FAILED(DLRenderer::DLPopClip());
  ClipChanged();
  return DLStatus::kOk;
}

void DLPage::ClipChanged() {
  state_.clip = clipTopRef();
  ReachChanged();
}

// Marks of alpha 0 are dropped here, so that they change neither pixels nor tags.
PixelBox DLPage::GroupReach() const {
  const DLPageLevel& level = state_.level();
  // Within a knockout group even a transparent mark can knock out earlier ones, so there alpha and
  // soft mask must not narrow the reach.
  return level.withinKnockout ? level.reach : level.reach.Intersect(level.compositing.Reach());
}

void DLPage::ReachChanged() {
  reach_ = state_.clip ? GroupReach().Intersect(state_.clip->box()) : GroupReach();
  state_.OtherChanged();
}

DLStatus DLPage::DLSetAlpha(uint8_t alpha) {
  if (!context().transparency && context().clientKind == RMClientKind::kXPS && alpha != 0 && alpha != kDLOpaque) {
    return DLStatus::kFatal;
  }
  // Alpha goes through ReachChanged, as a change to or from 0 alters where marks can show. The
  // alpha and blend modes do not, and only mark the state as changed.
  if (std::exchange(state_.level().compositing.alpha, alpha) != alpha) ReachChanged();
  return DLStatus::kOk;
}

DLStatus DLPage::DLSetSoftMask(DLSoftMaskList masks, uint8_t outside) {
  // Without transparency a soft mask fails an XPS client and is ignored for the others. Clearing
  // the mask is still allowed.
  if (!masks.empty() && !context().transparency) {
    return context().clientKind == RMClientKind::kXPS ? DLStatus::kFatal : DLStatus::kOk;
  }
  DLCompositing& compositing = state_.level().compositing;
  if (!state_.composites || (masks.empty() && !compositing.softMask)) return DLStatus::kOk;

  Ref<DLSoftMaskPieces> pieces;
  if (!masks.empty()) {
    pieces = MakeRef<DLSoftMaskPieces>(pool(), pool());
    // The new mask is complete before the compositing is touched, so the old one is never half
    // replaced. The failure is remembered, because marks drawn without the mask would be wrong.
    if (!pieces || !pieces->images.Assign(masks)) return Remember(DLStatus::kOutOfMemory);
  }
  compositing.outsideMask = pieces ? outside : kDLOpaque;
  compositing.softMask = std::move(pieces);
  ReachChanged();
  return DLStatus::kOk;
}

DLStatus DLPage::DLSetAlphaMode(DLAlphaMode mode) {
  if (std::exchange(state_.level().compositing.alphaMode, mode) != mode) state_.OtherChanged();
  return DLStatus::kOk;
}

DLStatus DLPage::DLSetBlendMode(DLBlendMode mode) {
  if (std::exchange(state_.level().compositing.blendMode, mode) != mode) state_.OtherChanged();
  return DLStatus::kOk;
}

DLRenderer* DLPage::DLBeginGroup(const DLGroupParams& params) {
  if (state_.depth == kDLMaxOpenGroups) return nullptr;
  const DLPageLevel& outer = state_.level();
  DLPageLevel& group = state_.levels[state_.depth + 1];
  group.blendSpace = params.blendSpace ? params.blendSpace : outer.blendSpace;
  group.isolated = params.isolated;
  group.knockout = params.knockout;
  // Knockout passes down to nested groups, though only on a page that composites.
  group.withinKnockout = state_.composites && (params.knockout || outer.withinKnockout);
  group.clip = state_.clip;
  // Taken before the depth goes up, so that it still reads the outer level: the group is confined
  // by the reach and compositing of what encloses it. One line later it would read the new level's
  // own, unfinished values.
  group.reach = GroupReach();
  ++state_.depth;
  ReachChanged();
  return this;
}

// A band that cannot end the group fails the page, which stays the target so that its caller can unwind.
DLRenderer* DLPage::DLEndGroup() {
  if (state_.depth == 0) {
    std::printf("DLPageEndGroup with no matching begin group %s line %d\n", "dlpage", __LINE__);
    return nullptr;
  }
  DLPageLevel& group = state_.level();
  // Only bands that got a mark while the group was open are visited, and the depth still counts
  // the group while they end it. The loop stops at the first failure.
  for (int32_t i = group.firstBand; i <= group.lastBand && !Failed(firstFailure_); ++i) {
    firstFailure_ = bands_[i].EndGroup(state_);
  }
  DLPageLevel& outer = state_.levels[--state_.depth];
  // The enclosing group now has content in these bands too and must be ended there: bands 2 to 3
  // joined with 5 to 6 become 2 to 6.
  outer.firstBand = std::min(outer.firstBand, group.firstBand);
  outer.lastBand = std::max(outer.lastBand, group.lastBand);
  // Clears the level for the next group at this depth, which would otherwise inherit this one's
  // alpha, mask and band range.
  group = {};
  ReachChanged();
  return this;
}

}  // namespace inkcount
