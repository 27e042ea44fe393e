// State and life cycle of a group, and the way a nested group gets into its parent.
#include "xpsrip/dl/group/render_base.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/factories.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// The scratch bytes hold a row of colours and then the painter's two rows.
uint8_t* PainterRow(const DLXGroupSetup& group, int index) {
  return group.storage->bytes.data() + SizeProduct(group.box.width(), group.pixelBytes() + index);
}

// The bytes `down` bytes below equal those at `row`. Most rows that differ do so from their first pixels on.
bool RowRepeats(const uint8_t* row, size_t down, size_t bytes) {
  if (bytes >= 8) {
    uint64_t first;
    uint64_t below;
    std::memcpy(&first, row, sizeof first);
    std::memcpy(&below, row + down, sizeof below);
    if (first != below) return false;
  }
  return std::memcmp(row + down, row, bytes) == 0;
}

}  // namespace

int DLXGroupSetup::pixelBytes() const { return blendSpace ? blendSpace->bytesPerPixel() : 0; }

size_t DLXGroupSetup::scratchBytes() const { return SizeProduct(AlignUp(int64_t{box.width()}, 2), pixelBytes() + 2); }

DLXRenderBase::DLXRenderBase(DLContext& context, DLRendererKind kind, const char* name, DLXGroupSetup setup)
    : DLRenderer(context, kind, setup.colorFormat),
      name_(name),
      group_(std::move(setup)),
      pixelBytes_(group_.pixelBytes()),
      colors_(context, group_.blendSpace, group_.storage->bytes.data()),
      painter_(group_.knockout || group_.shape.data, PainterRow(group_, 0), PainterRow(group_, 1)),
      bounds_(group_.box) {
  pool().work().Charge(cost::StoredRows(group_.box.height(), group_.box.width(), 8 * (pixelBytes_ + 1)));
  if (group_.isolated && group_.clearsLate) return;
  ClearFor(group_.box);
  if (group_.isolated || !group_.color.data) return;
  for (int32_t y = group_.box.y0; y <= group_.box.y1; ++y) {
    const Run row = WholeRow(y);
    std::memcpy(row.color, row.backdropColor, row.count * pixelBytes_);
  }
}

DLXRenderBase::~DLXRenderBase() {
  if (clipDepth_ > 0) std::printf("WARNING: %sDestroy called with %d entries on the clip stack\n", name_, clipDepth_);
}

DLStatus DLXRenderBase::DLSetPatternOrigin(int32_t x, int32_t y) {
  colors_.SetPatternOrigin(x, y);
  return DLStatus::kOk;
}

DLStatus DLXRenderBase::DLSetColorSpace(Ref<DLColorSpace> space) {
  if (group_.blendSpace) colors_.SetColorSpace(std::move(space));
  return DLStatus::kOk;
}

DLStatus DLXRenderBase::DLSetColorTransform(Ref<RMData> transform) {
  if (group_.blendSpace) colors_.SetColorTransform(std::move(transform));
  return DLStatus::kOk;
}

DLStatus DLXRenderBase::DLSetAlpha(uint8_t alpha) {
  painter_.DLXPainterSetAlpha(alpha);
  return DLStatus::kOk;
}

DLStatus DLXRenderBase::DLSetSoftMask(DLSoftMaskList masks, uint8_t outside) {
  return painter_.DLXPainterSetSoftMask(context(), masks.empty() ? nullptr : masks.front(), outside, group_.box);
}

DLStatus DLXRenderBase::DLSetAlphaMode(DLAlphaMode mode) {
  painter_.DLXPainterSetMode(mode);
  return DLStatus::kOk;
}

// A clip pushed inside a group may be the child of one that the enclosing group holds, so any parent is accepted and
// the pushes are counted.
DLStatus DLXRenderBase::DLPushClip(Ref<DLClip> clip) {
  PushAnyClip(std::move(clip));
  ++clipDepth_;
  ClipChanged();
  return DLStatus::kOk;
}

DLStatus DLXRenderBase::DLPopClip() {
  if (!clipTop()) return DLStatus::kBadArgument;
  setClipTop(--clipDepth_ > 0 ? clipTop()->parentRef() : nullptr);
  ClipChanged();
  return DLStatus::kOk;
}

void DLXRenderBase::ClipChanged() {
  const DLClip* top = clipTop();
  bounds_ = top ? group_.box.Intersect(top->box()) : group_.box;
  clipMask_ = top && top->hasMask() ? top : nullptr;
}

// Clearing as the marks come spares a group whose first coat covers it, as a gradient's does, a clearing in vain. What
// is cleared only grows, to the box around it and the mark's; parts that the mark is about to store whole are left.
void DLXRenderBase::ClearMore(const PixelBox& box, const PixelBox& stored) {
  const PixelBox grown = cleared_.Union(box);
  const auto clear = [&](const PixelBox& part) {
    if (part.empty() || stored.Contains(part)) return;
    const Run top = RunAt({part.y0, part.x0, part.width()});
    const std::tuple<uint8_t*, const DLPixmapPlane*, size_t> planes[] = {
        {top.color, &group_.color, pixelBytes_}, {top.alpha, &group_.alpha, 1}, {top.shape, &group_.shape, 1}};
    for (const auto& [row, plane, pixelBytes] : planes) {
      if (!row) continue;
      const size_t bytes = top.count * pixelBytes;
      if (bytes == ToSize(plane->rowBytes)) {
        std::memset(row, 0, SizeProduct(bytes, part.height()));  // Whole rows are one stretch.
        continue;
      }
      for (int32_t y = 0; y < part.height(); ++y) std::memset(row + y * plane->rowBytes, 0, bytes);
    }
  };
  if (cleared_.empty()) {
    clear(grown);
  } else {
    clear({grown.x0, grown.y0, grown.x1, cleared_.y0 - 1});
    clear({grown.x0, cleared_.y1 + 1, grown.x1, grown.y1});
    clear({grown.x0, cleared_.y0, cleared_.x0 - 1, cleared_.y1});
    clear({cleared_.x1 + 1, cleared_.y0, grown.x1, cleared_.y1});
  }
  cleared_ = grown;
}

DLStatus DLXRenderBase::DLErase() {
  colors_.LatchBackground();
  return DLStatus::kOk;
}

// A pixel's flattened colour depends on its colour and alpha alone. Rows that repeat the one above, as they do down
// each step of a gradient that fills a page, are flattened once and copied; a stretch of columns at a time, so that a
// line of text breaks the repeat only where it lies. Colours under alpha 0 mean nothing, but comparing them too can
// only find fewer repeats. They are cleared with the alpha all the same: rubbish that the memory held, compared and
// mixed in at weight 0, would reach the counter as bytes that nothing wrote.
DLStatus DLXRenderBase::DLFinish() {
  ClearFor(group_.box);
  if (!group_.color.data) return DLStatus::kOk;
  constexpr int kStretch = 128;  // Columns; a narrower stretch repeats more often, but costs more to compare.
  const PixelBox& box = group_.box;
  const uint8_t* background = colors_.BackgroundRow(box.width());
  for (int32_t x = box.x0; x <= box.x1; x += kStretch) {
    const int count = std::min(kStretch, box.x1 - x + 1);
    const size_t colorBytes = count * pixelBytes_;
    Run run = RunAt({box.y0, x, count});
    for (int32_t y = box.y0;;) {
      int rows = 1;
      // Nothing shows through an opaque stretch, which is left as it is.
      if (run.alpha[0] != kDLXFull || DLXEqualRun(run.alpha, count) != count) {
        while (y + rows <= box.y1 && RowRepeats(run.alpha, group_.alpha.rowBytes * rows, count) &&
               RowRepeats(run.color, group_.color.rowBytes * rows, colorBytes)) {
          ++rows;
        }
        Flatten(run, background + (x - box.x0) * pixelBytes_);
        for (int row = 1; row < rows; ++row) {
          std::memcpy(run.color + group_.color.rowBytes * row, run.color, colorBytes);
        }
      }
      y += rows;
      if (y > box.y1) break;
      run = rows == 1 ? Below(run) : RunAt({y, x, count});
    }
  }
  return DLStatus::kOk;
}

DLRenderer* DLXRenderBase::DLBeginGroup(const DLGroupParams& params) {
  DLXGroupSetup setup;
  setup.box = params.box.Intersect(bounds_);
  if (setup.box.empty()) return DLNullGroupCreate(*this, colorFormat());
  if (group_.blendSpace) {
    setup.blendSpace = params.blendSpace ? params.blendSpace : group_.blendSpace;
    setup.colorFormat = setup.blendSpace->colorFormat;
    setup.subtractive = !IsAdditive(setup.colorFormat);
    if (!params.isolated && (static_cast<size_t>(setup.pixelBytes()) != pixelBytes_ ||
                             setup.subtractive == IsAdditive(group_.blendSpace->colorFormat))) {
      return nullptr;
    }
  }
  setup.knockout = params.knockout;
  setup.isolated = params.isolated;
  setup.parent = this;
  if (!setup.isolated) ClearFor(setup.box);  // The backdrop.
  if (!AllocateNested(setup)) return nullptr;

  Ref<DLXRenderBase> child = DLXRenderCreateVariant(context(), std::move(setup));
  if (!child || Failed(child->colors_.ContinueFrom(colors_))) return nullptr;
  return OpenGroup(std::move(child));
}

// A group that this one must draw by its shape gets a shape plane.
bool DLXRenderBase::AllocateNested(DLXGroupSetup& setup) {
  PoolPtr<DLXStorage>& storage = group_.storage->nested;
  if (!storage) storage = MakePooled<DLXStorage>(pool());
  if (!storage) return false;

  const int32_t width = setup.box.width();
  const int32_t height = setup.box.height();
  const int planeBytes = setup.pixelBytes() + 1 + painter_.tracksShape();
  const size_t size = SizeSum(setup.scratchBytes(), SizeProduct(width, height, planeBytes));
  if (!storage->bytes.EnsureSize(pool(), size)) return false;

  uint8_t* next = storage->bytes.data() + setup.scratchBytes();
  const auto take = [&](int pixelBytes) {
    DLPixmapPlane plane{width, height, width * pixelBytes};
    plane.data = std::exchange(next, next + plane.size());
    return plane;
  };
  if (setup.blendSpace) setup.color = take(setup.pixelBytes());
  setup.alpha = take(1);
  if (painter_.tracksShape()) setup.shape = take(1);
  setup.storage = storage.get();
  return true;
}

DLRenderer* DLXRenderBase::DLEndGroup() {
  DLXRenderBase* parent = group_.parent;
  if (!parent) return this;
  ClearFor(group_.box);
  DLStatus status = parent->DrawGroup(*this);
  if (!Failed(status)) status = parent->colors_.ContinueFrom(colors_);
  DLRenderer* resumed = parent->CloseGroup();  // Destroys this renderer.
  return Failed(status) ? nullptr : resumed;
}

// A non-isolated group's colours already show its backdrop, which is this group. Where this group composites in the
// normal mode and does not knock out, a knockout group's colours are weighed against its own in one step. Otherwise,
// and for the groups that do not knock out, which keep the results they always had, the backdrop is taken out and the
// rest composited, which may cost a level.
DLStatus DLXRenderBase::DrawGroup(const DLXRenderBase& child) {
  const PixelBox visible = child.group_.box.Intersect(bounds_);
  ClearFor(visible);
  NotePainted(visible);
  const DLXConversion conversion{child.group_.blendSpace, group_.blendSpace, child.colors_.conversion().transform};
  PoolBuffer<uint8_t> converted;
  if (conversion.needed() && !converted.Allocate(pool(), visible.width() * pixelBytes_)) {
    return DLStatus::kOutOfMemory;
  }
  const bool showsBackdrop =
      !child.group_.isolated && child.knockout() && !knockout() && !blends_ && !conversion.needed();
  for (int32_t row = 0; row < visible.height(); ++row) {
    const int32_t y = visible.y0 + row;
    Run run = child.RunAt({y, visible.x0, visible.width()});
    if (run.backdropColor && !showsBackdrop) child.RemoveBackdrop(run);
    if (converted) {
      RETURN_IF_FAILED(conversion.Convert(run.color, converted.data(), run.count));
      run.color = converted.data();
    }
    PaintRow(y, {visible.x0, visible.x1}, {visible.x0, run.color, run.alpha, run.shape, showsBackdrop});
  }
  return TakeFailure();
}

DLStatus DLXRenderBase::DLCopyOut(DLPixmap& pixmap) {
  ClearFor(group_.box);
  DLPixmap own;
  own.SetBox(group_.box);
  own.colorFormat = colorFormat();
  for (const DLPixmapPlane& plane : {group_.color, group_.alpha, group_.shape}) {
    if (plane.data) own.AddPlane(plane);
  }
  if (group_.parent || pixmap.planeCount > own.planeCount) return DLStatus::kPixmapMismatch;
  own.planeCount = pixmap.planeCount;
  pixmap = own;
  return DLStatus::kOk;
}

DLStatus DLXRenderBase::DLQuery(DLQueryRef query) {
  if (auto* transform = query.As<DLColorTransformQuery>()) {
    transform->value = colors_.conversion().transform;
    return DLStatus::kOk;
  }
  return DLQueryRenderer(colorFormat(), DLColorHandling::kBlend, query);
}

}  // namespace inkcount
