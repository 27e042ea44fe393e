/*
 * Turns what the engine has drawn into a page that the host reads band by band. XPSFinishPage must
 * fill the handle first; XPSMarkedPartOfBand then narrows the band at bandIndex to a box, and the
 * copy functions have the renderer write such a box into the caller's buffers. Each copy checks
 * the buffer sizes before the renderer is called.
 */
#include "xpsrip/xps/job/page_handle.h"

#include <cstring>

#include "xpsrip/pdi/state/device.h"

namespace inkcount {

XPSErrorCode XPSFinishPage(XPSJob& job, int32_t width, XPSPageHandle& page) {
  PDIContext& engine = *job.pdiState;
  if (Failed(PDIFinishPage(engine, page.renderer, page.colorFormat))) {
    return XPSReportError(job, XPSErrorCode::kPdiError, "PDIFinishPage returned error");
  }
  // Set only after the engine has succeeded, so a failure leaves the handle's dimensions as they
  // were.
  page.width = width;
  page.height = engine.device.height;
  page.bandHeight = engine.bandHeight;
  return XPSErrorCode::kOk;
}

PixelBox XPSMarkedPartOfBand(const XPSPageHandle& page) {
  constexpr int32_t kColumns = 32;
  // The last band may be short: with a height of 1000 and bands of 256, band 3 covers rows 768 to
  // 999.
  const PixelBox band = PixelBox::FromSize(0, page.bandIndex * page.bandHeight, page.width, page.bandHeight)
                            .Intersect(PixelBox::FromSize(0, 0, page.width, page.height));
  DLMarksQuery marks{band};
  // If the query fails, the whole band counts as marked, so no drawing is lost.
  PixelBox box = Failed(page.renderer->DLQuery(marks)) ? band : marks.value;
  // Widening could give an empty box columns again.
  if (box.empty()) return box;
  // x1 is inclusive: columns 37 to 70 become 32 to 95. The result may reach past page.width, into
  // the padding.
  box.x0 -= box.x0 % kColumns;
  box.x1 = AlignUp(box.x1 + 1, kColumns) - 1;
  return box;
}

namespace {

// Adds a plane of `format` over `buffer` to the pixmap of the rectangle; false where the buffer is too small.
bool AddPlane(DLPixmap& pixmap, ColorFormat format, DLPlaneId planeId, MutableBytes buffer) {
  // The plane is added before its size is compared, so after false the pixmap must not be
  // rendered.
  return pixmap.AddPlane({pixmap.width, pixmap.height, DLRowBytes(format, pixmap.width), planeId, buffer.data()})
             .size() <= buffer.size();
}

}  // namespace

XPSErrorCode XPSRenderBandPlane(const XPSPageHandle& page, const PixelBox& box, ColorFormat format, DLPlaneId planeId,
                                MutableBytes buffer) {
  DLPixmap pixmap{.colorFormat = format};
  pixmap.SetBox(box);
  if (!AddPlane(pixmap, format, planeId, buffer)) return XPSErrorCode::kInvalidParameter;

  const DLStatus status = page.renderer->DLCopyOut(pixmap);
  // A uniform plane is reported by status alone, so the buffer is filled here, for the plane's
  // size only.
  if (status == DLStatus::kAllZero || status == DLStatus::kAllOnes) {
    std::memset(buffer.data(), status == DLStatus::kAllZero ? 0 : 0xFF, pixmap.plane[0].size());
  } else if (Failed(status)) {
    return XPSErrorCode::kPdiError;
  }
  return XPSErrorCode::kOk;
}

namespace {

// Pixels and tags over the buffers; false where they are too small.
bool DescribeWithTags(DLPixmap& pixmap, const PixelBox& box, MutableBytes pixels, MutableBytes tags) {
  pixmap.colorFormat = ColorFormat::kRGB8i32;
  pixmap.SetBox(box);
  return AddPlane(pixmap, ColorFormat::kRGB8i32, DLPlaneId::kRgb, pixels) &&
         AddPlane(pixmap, ColorFormat::kTags, DLPlaneId::kTags, tags);
}

}  // namespace

XPSErrorCode XPSRenderBandWithTags(const XPSPageHandle& page, const PixelBox& box, MutableBytes pixels,
                                   MutableBytes tags) {
  DLPixmap pixmap;
  if (!DescribeWithTags(pixmap, box, pixels, tags)) return XPSErrorCode::kInvalidParameter;
  return Failed(page.renderer->DLCopyOut(pixmap)) ? XPSErrorCode::kPdiError : XPSErrorCode::kOk;
}

XPSErrorCode XPSRenderBandCells(const XPSPageHandle& page, const PixelBox& box, MutableBytes pixels, MutableBytes tags,
                                DLReach& cells) {
  DLPixmap pixmap;
  if (!DescribeWithTags(pixmap, box, pixels, tags)) return XPSErrorCode::kInvalidParameter;
  return Failed(page.renderer->DLCopyOutCells(pixmap, cells)) ? XPSErrorCode::kPdiError : XPSErrorCode::kOk;
}

}  // namespace inkcount
