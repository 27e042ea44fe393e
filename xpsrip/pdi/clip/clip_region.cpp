// Narrowing a clip and asking it about boxes.
#include "xpsrip/pdi/clip/clip_region.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "xpsrip/pdi/path/fixed.h"

namespace inkcount {
namespace {

// How far short of the next pixel a widened box ends.
constexpr double kPixelSlack = 0.001;

}  // namespace

// Right and bottom come from the rectangle's rule, and only the left and top differ. From 0.6 to
// 2.4 under the centre rule this gives pixel 1 alone, whereas PDIRectanglePixels gives 0 to 1.
PixelBox PDIScannedPixels(const PDIBox& box, PDIPixelRule rule) {
  PixelBox pixels = PDIRectanglePixels(box, rule);
  if (rule == PDIPixelRule::kCentre) {
    pixels.x0 = PDIFixRound(PDIFloatToFix(box.x0));
    pixels.y0 = PDIFixRound(PDIFloatToFix(box.y0));
  }
  return pixels;
}

PixelBox PDIRectanglePixels(const PDIBox& rectangle, PDIPixelRule rule) {
  const auto first = [](float border) { return PDIFixFloor(PDIFloatToFix(border)); };
  const auto last = [&](float border) {
    return rule == PDIPixelRule::kCentre ? PDIFixRound(PDIFloatToFix(border)) - 1 : first(border);
  };
  return {first(rectangle.x0), first(rectangle.y0), last(rectangle.x1), last(rectangle.y1)};
}

PDIClipRegion::PDIClipRegion(const PixelBox& device)
    : shape_(device.empty() ? PDIClipShape::kEmpty : PDIClipShape::kWholeDevice),
      device_(device),
      outline_(PDIBox::From(device).Grown(1)) {}

std::optional<PixelBox> PDIClipRegion::PDIClipIsRect() const {
  if (!isRectangular()) return std::nullopt;
  return Box().Truncated();
}

// Both limits are needed under a general clip: a rectangle set after the path narrows only the
// outline and leaves the pixels as they were scanned.
PixelBox PDIClipRegion::Window(PDIPixelRule rule) const {
  if (empty()) return {};
  return PDIScannedPixels(outline_, rule).Intersect(pixels_ ? pixels_->bounds() : device_);
}

// The rectangle meets the outline before rounding, so the fractional borders of the two are
// rounded once, as those of a single rectangle.
PixelBox PDIClipRegion::RectangleWindow(const PDIBox& rectangle, PDIPixelRule rule) const {
  const PDIBox common = rectangle.Intersection(outline_);
  if (empty() || common.IsEmpty()) return {};
  return PDIRectanglePixels(common, rule).Intersect(device_);
}

PDIClipRelation PDIClipRegion::PDIClipTestBox(const PDIBox& box) const {
  if (empty() || box.IsEmpty()) return PDIClipRelation::kOutside;
  // A box from 2.3 to 4.0 touches pixels 2 to 4 and is widened to 2 to 4.999. This is worked out
  // in doubles because a float above 32768 is too coarse to hold the slack.
  const PDIBoxD whole{std::floor(box.x0), std::floor(box.y0), std::floor(box.x1), std::floor(box.y1)};
  const PDIBoxD widened{whole.x0, whole.y0, whole.x1 + 1 - kPixelSlack, whole.y1 + 1 - kPixelSlack};
  const PDIBoxD outline = outline_.As<double>();
  const PDIBoxD device = PDIBoxD::From(device_);
  if (!widened.Meets(outline) || !widened.Meets(device)) return PDIClipRelation::kOutside;

  const PDIClipRelation relation =
      pixels_ ? pixels_->Test(whole.Intersection(device).Truncated()) : PDIClipRelation::kInside;
  // The pixels were tested only within the device and know nothing of a later, narrower outline,
  // so "inside" holds only if both boxes contain the widened box too.
  const bool withinBoxes = outline.Contains(widened) && device.Contains(widened);
  return relation == PDIClipRelation::kInside && !withinBoxes ? PDIClipRelation::kPartly : relation;
}

PDIError PDIClipRegion::Scan(const PDIVertexList& polygon, PDIFillRule fillRule, PDIPixelRule pixelRule,
                             PDIScanBuffers& buffers, PDIRowSink sink) const {
  const PixelBox window = Window(pixelRule).Intersect(PDIScannedPixels(polygon.box(), pixelRule));
  if (!pixels_) return buffers.converter.Convert(polygon, fillRule, pixelRule, window, sink);
  // The cursor lives for one scan and moves only downwards, so it relies on the converter handing
  // over rows from top to bottom. The clipped spans may lie in a buffer that the next rows
  // overwrite, so a sink must copy what it keeps.
  size_t cursor = 0;
  return buffers.converter.Convert(polygon, fillRule, pixelRule, window, [&](const PDIRows& rows) {
    return pixels_->Intersect(rows, cursor, buffers.clippedSpans, sink);
  });
}

// Within a band, each span is visited on all its rows before the next span's turn, so a visitor
// must not expect y to rise steadily from call to call.
void PDIClipRegion::ForEachSpan(const PixelBox& area, PDIPixelRule rule,
                                FunctionRef<void(int32_t y, PDISpan span)> visit) const {
  const PixelBox box = area.Intersect(SpanWindow(rule));
  if (box.empty()) return;
  const auto visitRows = [&](const PDIRows& rows) {
    for (const PDISpan span : PDISpansFrom(rows.spans, box.x0)) {
      if (span.x0 > box.x1) break;
      for (int32_t y = rows.y0; y <= rows.y1; ++y) visit(y, {std::max(span.x0, box.x0), std::min(span.x1, box.x1)});
    }
    return true;
  };
  if (pixels_) return pixels_->ForEachBand(box.y0, box.y1, visitRows);
  const PDISpan whole{box.x0, box.x1};
  visitRows({box.y0, box.y1, {&whole, 1}});
}

PDIClipRelation PDIClipRegion::TestPixels(const PixelBox& area, PDIPixelRule rule) const {
  const PixelBox box = area.Intersect(SpanWindow(rule));
  if (box.empty()) return PDIClipRelation::kOutside;
  const PDIClipRelation relation = pixels_ ? pixels_->Test(box) : PDIClipRelation::kInside;
  // Pixels of the area cut off by the window count as not let through. If columns 0 to 9 are asked
  // for and the window ends at 4, the answer is kPartly even when 0 to 4 are all set.
  return relation == PDIClipRelation::kInside && box != area ? PDIClipRelation::kPartly : relation;
}

// An empty polygon, or one wholly outside, succeeds and leaves the empty clip. Otherwise a
// rectangle may just narrow the outline, and any other shape is scanned under the present clip, so
// that the result already holds the pixels common to both.
PDIError PDIClipRegion::PDIClipIntersect(const PDIVertexList& polygon, PDIFillRule fillRule, PDIPixelRule pixelRule,
                                         PDIScanBuffers& buffers) {
  const PDIClipRelation relation = polygon.empty() ? PDIClipRelation::kOutside : PDIClipTestBox(polygon.box());
  if (relation == PDIClipRelation::kOutside) {
    *this = {};
    return PDIError::kOk;
  }

  const bool cutsEarlierPath = shape_ != PDIClipShape::kWholeDevice && relation == PDIClipRelation::kPartly;
  // The && binds before the ?:, so the stricter IsPixelRect() applies only where a rectangle
  // partly cuts an earlier rectangular clip. In all other cases IsExactRect() decides.
  if (cutsEarlierPath && isRectangular() ? polygon.IsPixelRect() : polygon.IsExactRect()) {
    // The old pixels let the whole rectangle through and no longer restrict anything. They must go
    // before NarrowOutline, which picks the shape by whether there are pixels.
    if (relation == PDIClipRelation::kInside) pixels_.reset();
    NarrowOutline(polygon.box());
    return PDIError::kOk;
  }

  PMPool& pool = buffers.clippedSpans.pool();
  Ref<PDIPixelRegion> common = MakeRef<PDIPixelRegion>({pool, PMFlag::kEngine}, pool);
  if (!common) return PDIError::kOutOfMemory;
  // The rows go into a new region because other clips may share the old one, and so that a failure
  // half way leaves this clip untouched.
  RETURN_IF_FAILED(
      Scan(polygon, fillRule, pixelRule, buffers, [&](const PDIRows& rows) { return common->Append(rows); }));
  if (common->empty()) {
    *this = {};
  } else if (common->Test(Window(pixelRule)) != PDIClipRelation::kInside) {
    // A pixel's centre is at most half a pixel inside the shape's border.
    const PDIBox bounds = PDIBox::From(common->bounds());
    const PDIBox reach{bounds.x0 - 0.5f, bounds.y0 - 0.5f, bounds.x1 + 1.5f, bounds.y1 + 1.5f};
    pixels_ = std::move(common);
    // A polygon that cuts an earlier path can reach far beyond the pixels they share, so the
    // outline is drawn in around those as well. The pixels are stored first, since NarrowOutline
    // reads them.
    NarrowOutline(cutsEarlierPath ? polygon.box().Intersection(reach) : polygon.box());
  }
  return PDIError::kOk;
}

void PDIClipRegion::NarrowOutline(const PDIBox& box) {
  outline_ = outline_.Intersection(box);
  shape_ = pixels_ ? PDIClipShape::kGeneral : PDIClipShape::kRectangle;
  // This comes last so that an empty outline overrides the shape just set and drops the pixels and
  // the device too, making the clip equal to a default one.
  if (outline_.IsEmpty()) *this = {};
}

}  // namespace inkcount
