// From primitives to runs. Wherever a bit of a clip, a glyph or a stencil is clear the mark has neither alpha nor
// shape, and no kind of group is changed by that; so those bits only decide where runs begin and end.
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "xpsrip/dl/group/image_rows.h"
#include "xpsrip/dl/group/render_base.h"
#include "xpsrip/dl/pixel_row.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

// Up to this many pixels, a run takes longer to set up than to paint.
constexpr int kNarrow = 64;

// Neither the group nor its backdrop has anything in the run.
bool IsEmpty(const DLXRun<uint8_t>& run) {
  return DLXAllZero(run.alpha, run.count) && (!run.backdropAlpha || DLXAllZero(run.backdropAlpha, run.count));
}

// Every pixel of the run has a colour that means something.
bool IsCovered(const DLXRun<uint8_t>& run) {
  const auto covers = [&run](const uint8_t* alpha) { return alpha && !std::memchr(alpha, 0, run.count); };
  return covers(run.alpha) || covers(run.backdropAlpha);
}

// Calls paint(std::integral_constant<int, n>()) for the n bytes of a pixel, so that the loops of a glyph know them;
// false for a size that no group has.
template <typename Paint>
bool WithPixelBytes(size_t pixelBytes, Paint paint) {
  switch (pixelBytes) {
    case 0: paint(std::integral_constant<int, 0>()); return true;
    case 1: paint(std::integral_constant<int, 1>()); return true;
    case 3: paint(std::integral_constant<int, 3>()); return true;
    case 4: paint(std::integral_constant<int, 4>()); return true;
    case 6: paint(std::integral_constant<int, 6>()); return true;
    default: return false;
  }
}

// Stores the colour in `count` pixels of the run from its pixel `first` on.
void StorePlain(const DLXRun<uint8_t>& run, size_t pixelBytes, int first, int count, const uint8_t* color,
                uint8_t alpha) {
  if (run.color) DLCopyFew(run.color + first * pixelBytes, color, count * pixelBytes);
  DLFillFew(run.alpha + first, alpha, count);
  if (run.shape) DLFillFew(run.shape + first, kDLXFull, count);
}

// The rows of a glyph's stretches that are visible, from `top` on, and its visible columns.
struct GlyphStretches {
  const DLMaskSpans& spans;
  int32_t top;
  int32_t rows;
  int first;
  int last;
};

// The bytes from one row of each plane of a group to the next.
struct PlaneSteps {
  ptrdiff_t color;
  ptrdiff_t alpha;
  ptrdiff_t shape;
};

constexpr int kUnknownPixelBytes = -1;

enum class ShapePlane { kNone, kKept };

// Stores an opaque colour, full alpha and, where the group keeps one, full shape over stretches of a row of a group. A
// group with a blend space has a colour plane. Where the bytes of a pixel are known, a stretch of one pixel, as most of
// a small glyph's are, is stored from a copy of the colour held in registers.
template <int kPixelBytes, ShapePlane kShapePlane>
class OpaqueStore {
 public:
  static constexpr bool kShape = kShapePlane == ShapePlane::kKept;

  OpaqueStore(const uint8_t* color, size_t pixelBytes) : color_(color), pixelBytes_(pixelBytes) {
    if constexpr (kPixelBytes > 0) std::memcpy(pixel_.data(), color, kPixelBytes);
  }

  // Returns the charge of the `count` pixels from `at` on.
  [[gnu::always_inline]] uint64_t Store(const DLXRun<uint8_t>& row, int at, int count) const {
    if (kPixelBytes != kUnknownPixelBytes && count == 1) {
      if constexpr (kPixelBytes > 0) std::memcpy(row.color + at * kPixelBytes, pixel_.data(), kPixelBytes);
      row.alpha[at] = kDLXFull;
      if constexpr (kShape) row.shape[at] = kDLXFull;
      return cost::StoredRun(1, 8 * (bytes() + 1));
    }
    if (row.color) DLCopyFew(row.color + at * bytes(), color_, count * bytes());
    DLFillFew(row.alpha + at, kDLXFull, count);
    if constexpr (kShape) DLFillFew(row.shape + at, kDLXFull, count);
    return cost::StoredRun(count, 8 * (bytes() + 1));
  }

 private:
  size_t bytes() const { return kPixelBytes == kUnknownPixelBytes ? pixelBytes_ : kPixelBytes; }

  const uint8_t* color_;
  size_t pixelBytes_;
  std::array<uint8_t, std::max(kPixelBytes, 1)> pixel_;
};

// Stores the visible part of each stretch of the glyph, from the row of the group's planes at its first visible row
// and column down, and returns the charge. The rows' stretches lie one after another, so a single pointer walks them.
template <int kPixelBytes, ShapePlane kShapePlane>
uint64_t StoreStretches(const GlyphStretches& glyph, DLXRun<uint8_t> row, const PlaneSteps& down,
                        const OpaqueStore<kPixelBytes, kShapePlane>& store) {
  const uint32_t* start = glyph.spans.starts + glyph.top;
  const DLMaskSpan* span = glyph.spans.spans + *start;
  uint64_t steps = 0;
  for (int32_t rows = glyph.rows;;) {
    for (const DLMaskSpan* const end = glyph.spans.spans + *++start; span != end; ++span) {
      const int x0 = std::max<int>(span->x0, glyph.first);
      const int x1 = std::min<int>(span->x1, glyph.last);
      if (x0 <= x1) steps += store.Store(row, x0 - glyph.first, x1 - x0 + 1);
    }
    if (--rows == 0) return steps;
    if (row.color) row.color += down.color;
    row.alpha += down.alpha;
    if constexpr (kShapePlane == ShapePlane::kKept) row.shape += down.shape;
  }
}

template <int kPixelBytes>
uint64_t StoreOpaqueStretches(const GlyphStretches& glyph, const DLXRun<uint8_t>& row, const PlaneSteps& down,
                              const uint8_t* color, size_t pixelBytes) {
  if (row.shape)
    return StoreStretches(glyph, row, down, OpaqueStore<kPixelBytes, ShapePlane::kKept>(color, pixelBytes));
  return StoreStretches(glyph, row, down, OpaqueStore<kPixelBytes, ShapePlane::kNone>(color, pixelBytes));
}

}  // namespace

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

DLXRenderBase::Run DLXRenderBase::PartOf(const Run& run, int first, int count) const {
  const auto skip = [first](auto* pixels, size_t pixelBytes) { return pixels ? pixels + first * pixelBytes : nullptr; };
  return {skip(run.color, pixelBytes_),         skip(run.alpha, 1),         skip(run.shape, 1),
          skip(run.backdropColor, pixelBytes_), skip(run.backdropAlpha, 1), count};
}

DLXRenderBase::Run DLXRenderBase::Below(const Run& run) const {
  const auto down = [](auto* pixels, const DLPixmapPlane& plane) { return pixels ? pixels + plane.rowBytes : nullptr; };
  Run below{down(run.color, group_.color), down(run.alpha, group_.alpha), down(run.shape, group_.shape)};
  if (!group_.isolated) {
    below.backdropColor = down(run.backdropColor, group_.parent->group_.color);
    below.backdropAlpha = down(run.backdropAlpha, group_.parent->group_.alpha);
  }
  below.count = run.count;
  return below;
}

// Most marks of a page end here. A colour that is opaque, or that has nothing under it, is simply stored.
void DLXRenderBase::FillPlainRun(const Run& run, bool fresh) {
  const uint8_t alpha = painter_.constAlpha();
  const uint8_t* color = colors_.ConstantRow(run.count);
  pool().work().Charge(cost::StoredRun(run.count, 8 * (pixelBytes_ + 1)));
  if (alpha != kDLXFull && !fresh && !IsEmpty(run)) {
    pool().work().Charge(cost::CompositedRun(run.count, pixelBytes_) / 4);  // One colour at one alpha.
    return Composite(run, color, {{nullptr, alpha}, {}});
  }
  StorePlain(run, pixelBytes_, 0, run.count, color, alpha);
}

// The stretches that a glyph keeps spare finding them in its bits, row by row and use by use; nothing under an opaque
// colour is read, so each row costs no more than its stretches.
void DLXRenderBase::StorePlainSpans(const DLMaskSpans& spans, int32_t x, int32_t y, const PixelBox& visible) {
  const GlyphStretches glyph{spans, visible.y0 - y, visible.height(), visible.x0 - x, visible.x1 - x};
  const Run row = RunAt({visible.y0, visible.x0, visible.width()});
  const PlaneSteps down{group_.color.rowBytes, group_.alpha.rowBytes, group_.shape.rowBytes};
  const uint8_t* color = colors_.ConstantRow(visible.width());
  uint64_t steps = 0;
  const auto store = [&](auto bytesPerPixel) {
    steps = StoreOpaqueStretches<decltype(bytesPerPixel)::value>(glyph, row, down, color, pixelBytes_);
  };
  if (!WithPixelBytes(pixelBytes_, store)) {
    steps = StoreOpaqueStretches<kUnknownPixelBytes>(glyph, row, down, color, pixelBytes_);
  }
  pool().work().Charge(steps);
}

// A glyph's rows break into runs of a few pixels each, which would spend more on finding their pixels than on painting
// them: so each row is found from the one above, and the runs of an opaque colour are stored from one constant row.
void DLXRenderBase::FillPlainMask(DLBitRow bits, size_t rowWords, const PixelBox& visible) {
  const uint8_t alpha = painter_.constAlpha();
  const uint8_t* color = colors_.ConstantRow(visible.width());
  uint64_t steps = 0;
  Run row = RunAt({visible.y0, visible.x0, visible.width()});
  for (int32_t y = visible.y0;; ++y) {
    ForEachSetRun(bits, {visible.x0, visible.x1}, [&](DLRun columns) {
      const int first = columns.x0 - visible.x0;
      if (alpha != kDLXFull) return FillPlainRun(PartOf(row, first, columns.length()));
      steps += cost::StoredRun(columns.length(), 8 * (pixelBytes_ + 1));
      StorePlain(row, pixelBytes_, first, columns.length(), color, alpha);
    });
    if (y == visible.y1) break;
    bits.words += rowWords;
    row = Below(row);
  }
  pool().work().Charge(steps);
}

// How many of the rows of `box` from `top` down are sure to come out alike under the plain colour.
// A plain colour knocks out all that the group held, so in a knockout group only the backdrop counts.
int DLXRenderBase::RowsPaintedAlike(const Run& top, const PixelBox& box) const {
  int rows = box.height();
  if (painter_.constAlpha() == kDLXFull) return rows;
  // Where an isolated group is still empty, as under the first coat of a gradient, every row is.
  if (group_.isolated && box.Intersect(painted_).empty()) return rows;
  const DLXGroupSetup* backdrop = top.backdropAlpha ? &group_.parent->group_ : nullptr;
  if (!knockout()) rows = DLEqualRows(top.alpha, group_.alpha.rowBytes, top.count, rows);
  if (backdrop) rows = DLEqualRows(top.backdropAlpha, backdrop->alpha.rowBytes, top.count, rows);
  if (!top.color) return rows;
  if (knockout()) {
    if (!backdrop || DLXAllZero(top.backdropAlpha, top.count)) return rows;
    const bool covered = !std::memchr(top.backdropAlpha, 0, top.count);
    return covered ? DLEqualRows(top.backdropColor, backdrop->color.rowBytes, top.count * pixelBytes_, rows) : 1;
  }
  if (IsEmpty(top)) return rows;
  return IsCovered(top) ? DLEqualRows(top.color, group_.color.rowBytes, top.count * pixelBytes_, rows) : 1;
}

// A gradient from left to right is hundreds of narrow boxes, mostly over rows that are all the same.
void DLXRenderBase::FillPlain(const PixelBox& box, bool fresh) {
  const int count = box.width();
  const Run top = RunAt({box.y0, box.x0, count});
  const int alike = count <= kNarrow ? RowsPaintedAlike(top, box) : 1;
  FillPlainRun(top, fresh);
  if (alike > 1) {
    pool().work().Charge(cost::StoredRows(alike, count, 8 * (pixelBytes_ + 1)));
    if (alike == box.height() && group_.clearsLate) return RepeatTopRow(box);
    if (top.color) DLCopyDown(top.color, group_.color.rowBytes, count * pixelBytes_, alike);
    DLCopyDown(top.alpha, group_.alpha.rowBytes, count, alike);
    if (top.shape) DLCopyDown(top.shape, group_.shape.rowBytes, count, alike);
  }
  for (int32_t y = box.y0 + alike; y <= box.y1; ++y) FillPlainRun(RunAt({y, box.x0, count}), fresh);
}

// A group whose planes are read only once it is finished or ended can put off the copying, which the next mark over
// the box, or the reading, does first.
void DLXRenderBase::RepeatTopRow(const PixelBox& box) {
  const bool beside = box.y0 == repeating_.y0 && box.y1 == repeating_.y1 &&
                      (box.x0 == repeating_.x1 + 1 || box.x1 + 1 == repeating_.x0);
  if (!beside) CopyDownRepeating();
  repeating_ = repeating_.Union(box);
}

void DLXRenderBase::CopyDownRepeating() {
  if (repeating_.empty()) return;
  const Run top = RunAt({repeating_.y0, repeating_.x0, repeating_.width()});
  const int rows = repeating_.height();
  if (top.color) DLCopyDown(top.color, group_.color.rowBytes, top.count * pixelBytes_, rows);
  DLCopyDown(top.alpha, group_.alpha.rowBytes, top.count, rows);
  if (top.shape) DLCopyDown(top.shape, group_.shape.rowBytes, top.count, rows);
  repeating_ = {};
}

void DLXRenderBase::PaintRun(const DLXSpan& span, const ImageRow& image) {
  if (!image.color && !image.alpha && paintsPlainColor()) return FillPlainRun(RunAt(span));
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
  if (image.showsBackdrop) return CompositeGroup(RunAt(span), color, image.alpha + skipped, coverage);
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
    // Where nothing has been painted yet, as under the first coat of a gradient, the colour is stored unread.
    const bool fresh = group_.isolated && visible.Intersect(painted_).empty();
    ClearFor(visible, fresh ? visible : PixelBox{});
    FillPlain(visible, fresh);
  } else {
    ClearFor(visible);
    for (int32_t y = visible.y0; y <= visible.y1; ++y) PaintRow(y, {visible.x0, visible.x1}, {});
  }
  NotePainted(visible);  // Only now, since FillPlain asks what lay there before.
  return TakeFailure();
}

DLStatus DLXRenderBase::DLFillTrapezoid(const DLTrapezoid& trapezoid) {
  if (bounds_.empty()) return DLStatus::kOk;
  // Its box is not always worked out, as below; its rows are enough.
  if (trapezoid.y <= repeating_.y1 && repeating_.y0 <= trapezoid.lastRow()) CopyDownRepeating();
  // The box counts step bits. That is spared where it cannot matter: once all within the bounds is painted, and so
  // cleared, or in a group that is not isolated, which was cleared whole at its start and has no use for what is
  // painted.
  if (group_.isolated && !painted_.Contains(bounds_)) {
    const PixelBox reached = trapezoid.Bounds().Intersect(bounds_);
    ClearFor(reached);
    NotePainted(reached);
  }
  trapezoid.ForEachSpan(bounds_, [&](int32_t y, int32_t x0, int32_t x1) { PaintRow(y, {x0, x1}, {}); });
  return TakeFailure();
}

DLStatus DLXRenderBase::DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) {
  const PixelBox visible = mask->BoxAt(x, y).Intersect(bounds_);
  if (visible.empty()) return DLStatus::kOk;
  ClearFor(visible);
  NotePainted(visible);
  PoolBuffer<uint32_t> produced;
  const uint32_t* bits = nullptr;
  RETURN_IF_FAILED(mask->GetBits(pool(), produced, bits));
  if (!clipMask_ && paintsPlainColor()) {
    const DLMaskSpans spans = painter_.constAlpha() == kDLXFull ? mask->Spans(pool()) : DLMaskSpans{};
    if (spans.spans) {
      StorePlainSpans(spans, x, y, visible);
    } else {
      FillPlainMask({bits + (visible.y0 - y) * mask->rowWords(), -x}, mask->rowWords(), visible);
    }
    return DLStatus::kOk;
  }
  for (int32_t row = visible.y0; row <= visible.y1; ++row) {
    ForEachSetRun({bits + (row - y) * mask->rowWords(), -x}, {visible.x0, visible.x1},
                  [&](DLRun run) { PaintRow(row, run, {}); });
  }
  return TakeFailure();
}

DLStatus DLXRenderBase::DLDrawImage(Ref<DLImage> image) {
  const PixelBox visible = image->pixmap.box().Intersect(bounds_);
  if (visible.empty()) return DLStatus::kOk;
  ClearFor(visible);
  NotePainted(visible);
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
