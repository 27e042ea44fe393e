#include "xpsrip/xps/job/page_handle.h"

#include <cstring>

#include "xpsrip/pdi/state/device.h"

namespace inkcount {

XPSErrorCode XPSFinishPage(XPSJob& job, int32_t width, XPSPageHandle& page) {
  PDIContext& engine = *job.pdiState;
  if (Failed(PDIFinishPage(engine, page.renderer, page.colorFormat))) {
    return XPSReportError(job, XPSErrorCode::kPdiError, "PDIFinishPage returned error");
  }
  page.width = width;
  page.height = engine.device.height;
  page.bandHeight = engine.bandHeight;
  return XPSErrorCode::kOk;
}

PixelBox XPSMarkedPartOfBand(const XPSPageHandle& page) {
  constexpr int32_t kColumns = 32;
  const PixelBox band = PixelBox::FromSize(0, page.bandIndex * page.bandHeight, page.width, page.bandHeight)
                            .Intersect(PixelBox::FromSize(0, 0, page.width, page.height));
  DLMarksQuery marks{band};
  PixelBox box = Failed(page.renderer->DLQuery(marks)) ? band : marks.value;
  if (box.empty()) return box;
  box.x0 -= box.x0 % kColumns;
  box.x1 = AlignUp(box.x1 + 1, kColumns) - 1;
  return box;
}

XPSErrorCode XPSRenderBandPlane(const XPSPageHandle& page, const PixelBox& box, ColorFormat format, DLPlaneId planeId,
                                MutableBytes buffer) {
  DLPixmap pixmap{.colorFormat = format};
  pixmap.SetBox(box);
  const size_t size =
      pixmap.AddPlane({pixmap.width, pixmap.height, DLRowBytes(format, pixmap.width), planeId, buffer.data()}).size();
  if (size > buffer.size()) return XPSErrorCode::kInvalidParameter;

  const DLStatus status = page.renderer->DLCopyOut(pixmap);
  if (status == DLStatus::kAllZero || status == DLStatus::kAllOnes) {
    std::memset(buffer.data(), status == DLStatus::kAllZero ? 0 : 0xFF, size);
  } else if (Failed(status)) {
    return XPSErrorCode::kPdiError;
  }
  return XPSErrorCode::kOk;
}

}  // namespace inkcount
