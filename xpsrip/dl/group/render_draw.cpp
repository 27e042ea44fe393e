// From primitives to runs. Wherever a bit of a clip, a glyph or a stencil is clear the mark has neither alpha nor
// shape, and no kind of group is changed by that; so those bits only decide where runs begin and end.
#include <cstring>

#include "xpsrip/dl/group/image_rows.h"
#include "xpsrip/dl/group/render_base.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {

DLXRenderBase::Run DLXRenderBase::RunAt(const DLXSpan& span) const {
  const auto pixelOf = [&span](const DLXGroupSetup& group, const DLPixmapPlane& plane, size_t pixelBytes) {
    return plane.data ? plane.row(span.y - group.box.y0) + (span.x - group.box.x0) * pixelBytes : nullptr;
  };
  Run run{pixelOf(group_, group_.color, pixelBytes_), pixelOf(group_, group_.alpha, 1),
          pixelOf(group_, group_.shape, 1)};
  run.count = span.count;
  if (!group_.isolated) {
    const DLXGroupSetup& backdrop = group_.parent->group_;
    run.backdropColor = pixelOf(backdrop, backdrop.color, pixelBytes_);
    run.backdropAlpha = pixelOf(backdrop, backdrop.alpha, 1);
  }
  return run;
}

// Most marks of a page end here. A colour that is opaque, or that has nothing under it, is simply stored.
void DLXRenderBase::FillPlain(const PixelBox& box) {
  const uint8_t alpha = painter_.constAlpha();
  const int count = box.x1 - box.x0 + 1;
  pool().work().Charge(box.height() * cost::StoredRun(count, 8 * (pixelBytes_ + 1)));
  const uint8_t* color = colors_.ConstantRow(count);
  for (int32_t y = box.y0; y <= box.y1; ++y) {
    const Run run = RunAt({y, box.x0, count});
    if (alpha != kDLXFull &&
        !(DLXAllZero(run.alpha, count) && (!run.backdropAlpha || DLXAllZero(run.backdropAlpha, count)))) {
      Composite(run, color, {{nullptr, alpha}, {}});
      continue;
    }
    if (run.color) std::memcpy(run.color, color, count * pixelBytes_);
    std::memset(run.alpha, alpha, count);
    if (run.shape) std::memset(run.shape, kDLXFull, count);
  }
}

void DLXRenderBase::PaintRun(const DLXSpan& span, const ImageRow& image) {
  if (!image.color && !image.alpha && paintsPlainColor()) {
    return FillPlain({span.x, span.y, span.x + span.count - 1, span.y});
  }
  pool().work().Charge(cost::CompositedRun(span.count, pixelBytes_));
  const size_t skipped = span.x - image.x;
  const uint8_t* color = image.color ? image.color + skipped * pixelBytes_ : nullptr;
  if (!color && pixelBytes_ > 0) {
    firstFailure_ = FirstFailure(firstFailure_, colors_.Row(span, color));
    if (Failed(firstFailure_)) return;
  }
  const DLXCoverage coverage =
      image.alpha ? painter_.ImageRow(span, image.alpha + skipped, image.shape ? image.shape + skipped : nullptr)
                  : painter_.SolidRow(span, colors_.PatternAlphaRow(span, painter_.patternRow()));
  Composite(RunAt(span), color, coverage);
}

void DLXRenderBase::PaintRow(int32_t y, DLRun columns, const ImageRow& image) {
  if (!clipMask_) return PaintRun({y, columns.x0, columns.length()}, image);
  pool().work().Charge(cost::StoredRun(columns.length(), 8));
  ForEachSetRun({clipMask_->maskRow(y), -clipMask_->maskX()}, columns, [&](DLRun run) {
    PaintRun({y, run.x0, run.length()}, image);
  });
}

DLStatus DLXRenderBase::DLFillRect(const PixelBox& box) {
  const PixelBox visible = box.Intersect(bounds_);
  if (visible.empty()) return DLStatus::kOk;
  if (!clipMask_ && paintsPlainColor()) {
    FillPlain(visible);
    return DLStatus::kOk;
  }
  for (int32_t y = visible.y0; y <= visible.y1; ++y) PaintRow(y, {visible.x0, visible.x1}, {});
  return TakeFailure();
}

DLStatus DLXRenderBase::DLFillTrapezoid(const DLTrapezoid& trapezoid) {
  if (bounds_.empty()) return DLStatus::kOk;
  trapezoid.ForEachSpan(bounds_, [&](int32_t y, int32_t x0, int32_t x1) { PaintRow(y, {x0, x1}, {}); });
  return TakeFailure();
}

DLStatus DLXRenderBase::DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) {
  const PixelBox visible = mask->BoxAt(x, y).Intersect(bounds_);
  if (visible.empty()) return DLStatus::kOk;
  PoolBuffer<uint32_t> produced;
  const uint32_t* bits = nullptr;
  RETURN_IF_FAILED(mask->GetBits(pool(), produced, bits));
  for (int32_t row = visible.y0; row <= visible.y1; ++row) {
    ForEachSetRun({bits + (row - y) * mask->rowWords(), -x}, {visible.x0, visible.x1},
                  [&](DLRun run) { PaintRow(row, run, {}); });
  }
  return TakeFailure();
}

DLStatus DLXRenderBase::DLDrawImage(Ref<DLImage> image) {
  const PixelBox visible = image->pixmap.box().Intersect(bounds_);
  if (visible.empty()) return DLStatus::kOk;
  DLXImageRows rows(context(), *image, visible, colors_.conversion());
  if (const DLStatus status = rows.Open(); Failed(status)) {
    return status == DLStatus::kNothingDone ? DLStatus::kOk : status;
  }
  const DLRun columns{visible.x0, visible.x1};
  for (int32_t y = visible.y0; y <= visible.y1; ++y) {
    RETURN_IF_FAILED(rows.NextRow());
    const ImageRow row{visible.x0, rows.color(), rows.alpha(), rows.shape()};
    if (rows.mask()) {
      ForEachSetRun({rows.mask(), -visible.x0}, columns, [&](DLRun run) { PaintRow(y, run, row); });
    } else {
      PaintRow(y, columns, row);
    }
  }
  return TakeFailure();
}

}  // namespace inkcount
