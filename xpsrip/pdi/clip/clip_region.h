// A clip: the device's box, narrowed by a rectangle with fractional borders and by a set of pixels.
//
// A clip path that is no rectangle is scan-converted once, when it is set. Keeping it as a polygon would mean scanning
// it again with every fill (a gradient makes hundreds) and intersecting polygons in floating point, which is neither
// exact nor linear. The pixels are shared, so a clip is a small value, and saving it cannot fail.
#pragma once

#include <cstdint>
#include <optional>

#include "xpsrip/base/matrix.h"
#include "xpsrip/pdi/clip/band_side.h"
#include "xpsrip/pdi/clip/pixel_region.h"
#include "xpsrip/pdi/path/vertex_list.h"
#include "xpsrip/pdi/scan/scan_converter.h"

namespace inkcount {

enum class PDIClipShape : uint8_t { kEmpty, kWholeDevice, kRectangle, kGeneral };

// The buffers of a scan under a clip, kept from one scan to the next.
struct PDIScanBuffers {
  explicit PDIScanBuffers(PMPool& pool)
      : converter(pool), clippedSpans(pool, PMFlag::kEngine), bandSides(pool, PMFlag::kEngine) {}

  PDIScanConverter converter;
  PoolVector<PDISpan> clippedSpans;
  PoolVector<PDIBandSide> bandSides;
};

class PDIClipRegion {
 public:
  // Lets nothing through.
  PDIClipRegion() = default;
  explicit PDIClipRegion(const PixelBox& device);

  PDIClipShape shape() const { return shape_; }
  bool empty() const { return shape_ == PDIClipShape::kEmpty; }
  bool isRectangular() const { return shape_ == PDIClipShape::kWholeDevice || shape_ == PDIClipShape::kRectangle; }
  // Null unless the shape is kGeneral.
  const PDIPixelRegion* pixels() const { return pixels_.get(); }

  // The box of the clip paths, at most one pixel beyond the device.
  const PDIBox& outline() const { return outline_; }
  // The same within the first and last pixels of the device.
  PDIBox Box() const { return outline_.Intersection(PDIBox::From(device_)); }
  // Box() truncated to whole pixels, for a rectangular clip.
  std::optional<PixelBox> PDIClipIsRect() const;
  // What lies outside this box cannot affect a pixel that is let through.
  PDIBoxD Surroundings() const { return outline_.As<double>().Grown(1); }

  // No pixel outside this box is let through.
  PixelBox Window(PDIPixelRule rule) const;
  // The pixels of a rectangle within the outline and the device, rounded as rectangles are.
  PixelBox RectangleWindow(const PDIBox& rectangle, PDIPixelRule rule) const;

  // The box is widened to whole pixels first.
  PDIClipRelation PDIClipTestBox(const PDIBox& box) const;

  // Narrows the clip to a polygon; a failure leaves it as it was.
  PDIError PDIClipIntersect(const PDIVertexList& polygon, PDIFillRule fillRule, PDIPixelRule pixelRule,
                            PDIScanBuffers& buffers);

  // Hands the pixels of a polygon that the clip lets through to the sink.
  PDIError Scan(const PDIVertexList& polygon, PDIFillRule fillRule, PDIPixelRule pixelRule, PDIScanBuffers& buffers,
                PDIRowSink sink) const;

  // Calls visit(y, span) for the pixels of `area` that the clip lets through, as it would for a rectangle's fill.
  void ForEachSpan(const PixelBox& area, PDIPixelRule rule, FunctionRef<void(int32_t y, PDISpan span)> visit) const;
  // The box in which ForEachSpan finds them all.
  PixelBox SpanWindow(PDIPixelRule rule) const { return pixels_ ? Window(rule) : RectangleWindow(outline_, rule); }
  // Whether ForEachSpan would visit none, some or all of the pixels of `area`.
  PDIClipRelation TestPixels(const PixelBox& area, PDIPixelRule rule) const;

  friend bool operator==(const PDIClipRegion&, const PDIClipRegion&) = default;

 private:
  void NarrowOutline(const PDIBox& box);

  PDIClipShape shape_ = PDIClipShape::kEmpty;
  PixelBox device_;
  PDIBox outline_;
  Ref<const PDIPixelRegion> pixels_;
};

// The pixels that stand for an upright rectangle. Its left and top are truncated under either rule, so under the
// pixel-centre rule it may be a pixel wider and taller than the same shape drawn as a polygon.
PixelBox PDIRectanglePixels(const PDIBox& rectangle, PDIPixelRule rule);

// The pixels of an upright box as the scan converter would find them: under the pixel-centre rule those whose centres
// lie inside, the box's left and top borders excluded.
PixelBox PDIScannedPixels(const PDIBox& box, PDIPixelRule rule);

}  // namespace inkcount
