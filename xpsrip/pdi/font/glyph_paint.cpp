// Nearly every glyph lies wholly inside the clip and goes to the target as the cache's own bitmap, without a copy.
#include "xpsrip/pdi/font/glyph_paint.h"

#include <bit>
#include <cmath>

#include "xpsrip/dl/band/word_row.h"
#include "xpsrip/pdi/engine.h"

namespace inkcount {
namespace {

constexpr int32_t kPixelsPerWord = DLWordRow<1>::kPixelsPerWord;
// The copies that darken text lie one pixel of this resolution apart.
constexpr int32_t kDarkenDpi = 600;
// Beyond this a float no longer holds every whole pixel, and the clip tests boxes as floats.
constexpr int32_t kExactFloatPixels = 1 << 24;

PixelBox Moved(const PixelBox& box, int32_t dx, int32_t dy) {
  return PixelBox::FromSize(SaturateCast<int32_t>(int64_t{box.x0} + dx), SaturateCast<int32_t>(int64_t{box.y0} + dy),
                            box.width(), box.height());
}

// The box around the set bits, within the bitmap.
PixelBox FontTrimGlyphBitmap(const DLMask& bitmap) {
  PixelBox ink;
  const uint32_t* word = bitmap.data;
  for (int32_t y = 0; y < bitmap.height; ++y) {
    for (int32_t x = 0; x < bitmap.rowBytes * 8; x += kPixelsPerWord, ++word) {
      if (*word == 0) continue;
      ink = ink.Union({x + std::countl_zero(*word), y, x + kPixelsPerWord - 1 - std::countr_zero(*word), y});
    }
  }
  return ink;
}

// A glyph's bitmap at its place on the device, with the copies that darken it.
class PlacedBitmap {
 public:
  PlacedBitmap(PDIContext& context, const Ref<DLMask>& bitmap, const PixelBox& box)
      : context_(context), bitmap_(bitmap), box_(box), copies_(ToNumber(PDIRcurrentDarkenText(context))) {
    if (copies_ == 0) return;
    step_ = {SaturateCast<int32_t>(context.device.resolution.x) / kDarkenDpi,
             SaturateCast<int32_t>(context.device.resolution.y) / kDarkenDpi};
  }

  PDIError Paint() const {
    PixelBox marks = WithCopies(box_);
    PDIClipRelation relation = PDIRcliptestibox(context_, marks);
    if (relation == PDIClipRelation::kPartly) {
      marks = WithCopies(Moved(FontTrimGlyphBitmap(*bitmap_), box_.x0, box_.y0));
      relation = marks.empty() ? PDIClipRelation::kOutside : PDIRcliptestibox(context_, marks);
    }
    if (relation == PDIClipRelation::kOutside) return PDIError::kOk;
    if (relation == PDIClipRelation::kInside) return FillMasks();

    const PDIClipRegion& clip = context_.clip;
    const PixelBox area = marks.Intersect(clip.SpanWindow(PDIRcurrentpixelrule(context_)));
    if (area.empty()) return PDIError::kOk;
    const bool clippedByPath = clip.shape() != PDIClipShape::kWholeDevice;
    return clippedByPath && box_.y0 >= context_.device.origin.y ? FillMasksThroughClip(area) : PDIFillBitmapSpans(area);
  }

 private:
  PixelBox WithCopies(const PixelBox& box) const {
    return copies_ == 0 ? box : box.Union(Moved(box, copies_ * step_.x, copies_ * step_.y));
  }

  PDIError FillMasks() const {
    for (int i = 0; i <= copies_; ++i) {
      RETURN_IF_FAILED(PDIfillmask(context_, bitmap_, box_.x0 + i * step_.x, box_.y0 + i * step_.y));
    }
    return PDIError::kOk;
  }

  // The target gets what the engine's clip lets through of `area` as a clip of its own.
  PDIError FillMasksThroughClip(const PixelBox& area) const {
    const auto [originX, originY] = context_.device.origin;
    const PixelBox targetArea = Moved(area, -originX, -originY);
    const bool rectangular = context_.clip.isRectangular();
    Ref<DLClip> clip = (rectangular ? DLClipCreate : DLClipCreateMasked)(context_.pool, targetArea);
    if (!clip) return PDIError::kOutOfMemory;
    if (!rectangular) RETURN_IF_FAILED(DrawClipMask(area, *clip));

    RETURN_IF_FAILED(PDIBeginPage(context_));
    DLRenderer& target = *context_.device.target;
    const DLStatus pushed = target.DLPushClip(std::move(clip));
    if (pushed == DLStatus::kEmptyClip) return PDIError::kOk;
    if (Failed(PDIMapTargetStatus(pushed))) return PDIError::kOutOfMemory;
    const PDIError painted = FillMasks();
    return FirstFailure(painted, PDIMemoryStatus(!Failed(PDIMapTargetStatus(target.DLPopClip()))));
  }

  PDIError DrawClipMask(const PixelBox& area, DLClip& clip) const {
    const PixelBox maskBox = {clip.maskX() + context_.device.origin.x, area.y0, area.x1, area.y1};
    return PDIRclipmask(context_, area.x0, area.x1, maskBox, clip.maskWords());
  }

  PDIError PDIFillBitmapSpans(const PixelBox& area) const {
    const PixelBox part = area.Intersect(box_);
    if (part.empty()) return PDIError::kOk;
    PDIError error = PDIError::kOk;
    for (int32_t y = part.y0; y <= part.y1 && !Failed(error); ++y) {
      const DLBitRow row = {bitmap_->data + ToSize(y - box_.y0) * bitmap_->rowWords()};
      ForEachSetRun(row, {part.x0 - box_.x0, part.x1 - box_.x0}, [&](DLRun run) {
        error = FirstFailure(error, PDIRclipspanfill(context_, box_.x0 + run.x0, y, box_.x0 + run.x1));
      });
    }
    return error;
  }

  PDIContext& context_;
  const Ref<DLMask>& bitmap_;
  const PixelBox box_;
  const int copies_;
  BasicPoint<int32_t> step_;
};

// Adds a segment of an outline, moved by `corner`, to the current path. A move closes the contour before it.
PDIError AppendSegment(PDIContext& context, const FRSOutlineSegment& segment, PDIPoint corner) {
  const auto& points = segment.points;
  switch (segment.verb) {
    case PDIPathVerb::kMove: {
      RETURN_IF_FAILED(PDIRclosepath(context));
      return PDIRmovetods(context, corner + points[0]);
    }
    case PDIPathVerb::kLine: return PDIRlinetods(context, corner + points[0]);
    case PDIPathVerb::kCurve: return PDIRcurvetods(context, corner + points[0], corner + points[1], corner + points[2]);
  }
  return PDIError::kOk;
}

PDIError FontReplayGlyphPath(PDIContext& context, const FRSGlyph& glyph, PDIPoint corner) {
  for (const FRSOutlineSegment& segment : glyph.outline) RETURN_IF_FAILED(AppendSegment(context, segment, corner));
  return PDIRclosepath(context);
}

PDIError PaintOutline(PDIContext& context, int32_t x, int32_t y, const FRSGlyph& glyph) {
  const PDIBox box = PDIBox::From(glyph.BoxAt(x, y)).Grown(1);
  if (PDIRcliptestbox(context, box) == PDIClipRelation::kOutside) return PDIError::kOk;
  const PDIPathGuard path(context);
  const PDIGraphicsGuard flatness(context);
  RETURN_IF_FAILED(FontGlyphToPath(context, x, y, glyph));
  return PDIRfill(context, glyph.fillRule());
}

}  // namespace

PDIError FontPaintGlyph(PDIContext& context, int32_t x, int32_t y, const FRSGlyph& glyph) {
  if (glyph.isOutline()) return PaintOutline(context, x, y, glyph);
  if (glyph.kind == FRSGlyphKind::kEmpty) return PDIError::kOk;
  return glyph.bitmap ? PlacedBitmap(context, glyph.bitmap, glyph.BoxAt(x, y)).Paint() : PDIError::kBadArgument;
}

PixelBox FontUnclippedWindow(const PDIContext& context) {
  const PDIClipRegion& clip = context.clip;
  if (!clip.isRectangular() || PDIRcurrentDarkenText(context) != PDIDarkenText::kNone) return {};
  const PDIBox borders = clip.Box();
  if (borders.IsEmpty()) return {};
  // The clip test widens a box to just short of the pixels after its last column and row, and finds it inside when
  // that lies within the borders. A box that ends a whole pixel short of the right and bottom borders always does; the
  // few others that do are found by the full test all the same.
  const auto first = [](float border) { return SaturateCast<int32_t>(std::ceil(double{border})); };
  const auto last = [](float border) { return SaturateCast<int32_t>(std::floor(double{border}) - 1); };
  const PixelBox exact = {-kExactFloatPixels, -kExactFloatPixels, kExactFloatPixels, kExactFloatPixels};
  return PixelBox{first(borders.x0), first(borders.y0), last(borders.x1), last(borders.y1)}.Intersect(exact);
}

PDIError FontGlyphToPath(PDIContext& context, int32_t x, int32_t y, const FRSGlyph& glyph) {
  if (!glyph.isOutline()) return PDIError::kBadArgument;
  PDIRnewpath(context);
  PDIpathSetFlags(context, {PDIPathFlag::kUnstrokable, PDIPathFlag::kPixelCentres});
  context.graphics.flatness = 1;
  const PDIPoint corner = {static_cast<float>(int64_t{x} + glyph.xOffset),
                           static_cast<float>(int64_t{y} + glyph.yOffset)};
  return FontReplayGlyphPath(context, glyph, corner);
}

}  // namespace inkcount
