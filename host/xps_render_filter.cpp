#include "host/xps_render_filter.h"

#include <algorithm>
#include <new>

#include "host/xps_settings.h"
#include "xpsrip/base/scope_guard.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {

using enum XPSErrorCode;

namespace {

MutableBytes WordsAsBytes(PoolBuffer<uint32_t>& buffer) {
  return {reinterpret_cast<uint8_t*>(buffer.data()), buffer.size() * sizeof(uint32_t)};
}

}  // namespace

CTrimelFilterXpsRender::CTrimelFilterXpsRender(PMPool& pool)
    : pool_(pool), job_(pool, *this, errorLog_, severityTable_) {
  static_cast<void>(errorLog_.Init(logBuffer_));  // The buffer is large enough.
}

CTrimelFilterXpsRender::~CTrimelFilterXpsRender() { static_cast<void>(job_.XPSJobEnd()); }

void CTrimelFilterXpsRender::StartJob(Ref<XPSHostStream> package) {
  static_cast<void>(job_.XPSJobStart(std::move(package)));
}

XPSErrorCode CTrimelFilterXpsRender::ProcessXpsPage(const XPSPageRequest& request, RasterSink& sink) {
  request_ = request;
  const ScopedValue pulling(sink_, &sink);
  pool_.work().Restart();
  const XPSErrorCode status = PullPage();
  // The layers give up under whatever status they have for it.
  return pool_.work().exhausted() ? XPSReportError(errorLog_, kLimitExceeded, "The page takes too much work") : status;
}

XPSErrorCode CTrimelFilterXpsRender::PullPage() {
  XPSPageHandle page;
  RETURN_IF_FAILED(job_.XPSRenderPageBegin(request_, page));
  sink_->BeginPage(page.width, page.height);
  RETURN_IF_FAILED(ReserveForPage(page));
  for (int32_t band = 0; band < page.bandCount(); ++band) RETURN_IF_FAILED(job_.XPSRenderBand(page, band));
  return kOk;
}

// The buffers are made large enough for the largest marked part of any band at once: growing them band by band would
// leave each smaller block behind as a hole below the next.
XPSErrorCode CTrimelFilterXpsRender::ReserveForPage(XPSPageHandle page) {
  if (!page.renderer) return kOk;
  const auto area = [](const PixelBox& box) { return int64_t{box.width()} * box.height(); };
  PixelBox largest;
  for (page.bandIndex = 0; page.bandIndex < page.bandCount(); ++page.bandIndex) {
    const PixelBox box = XPSMarkedPartOfBand(page);
    if (area(box) > area(largest)) largest = box;
  }
  if (largest.empty()) return kOk;
  RETURN_IF_FAILED(Reserve(largest, ColorFormat::kRGB8i32, bandBuffer_));
  return page.colorFormat == ColorFormat::kK8 ? kOk : Reserve(largest, ColorFormat::kTags, tagBuffer_);
}

XPSErrorCode CTrimelFilterXpsRender::OnQueryPixelFormat(ColorFormat& format) {
  if (format != ColorFormat::kK1 && format != ColorFormat::kK8) format = ColorFormat::kRGB8i32;
  return kOk;
}

XPSErrorCode CTrimelFilterXpsRender::OnQueryRebuildColor(bool& rebuild) {
  rebuild = false;
  return kOk;
}

XPSErrorCode CTrimelFilterXpsRender::OnQueryJobSettings(XPSTicketSettings& settings) {
  settings = DefaultJobSettings();
  return kOk;
}

XPSErrorCode CTrimelFilterXpsRender::OnQueryAdjustPrintTicket(XPSTicketSettings& settings) {
  AdjustPrintTicket(settings);
  return kOk;
}

XPSErrorCode CTrimelFilterXpsRender::OnQueryAdjustPrintTicketForFixedPage(XPSTicketSettings& settings) {
  AdjustPrintTicketForFixedPage(settings, request_);
  return kOk;
}

// This host claims no colour resource, so it is never asked for one.
XPSErrorCode CTrimelFilterXpsRender::OnQueryColorantList(RMColorantList& list) {
  list.hostFormats = list.hostSupplied = {};
  return kOk;
}

// Every page is counted from 32-bit pixels, whatever it was rendered in. Those of a gray page all count as image.
XPSErrorCode CTrimelFilterXpsRender::HostBandOutput(const XPSPageHandle& page) {
  const PixelBox box = XPSMarkedPartOfBand(page);
  if (box.empty()) return kOk;
  if (!pool_.work().Spend(SizeProduct(box.width(), box.height(), cost::kCountedPixel))) return kLimitExceeded;
  BitmapDesc bitmap{.width = std::min(box.width(), page.width - box.x0),
                    .height = box.height(),
                    .rowBytes = ToSize(DLRowBytes(ColorFormat::kRGB8i32, box.width()))};

  if (page.colorFormat == ColorFormat::kK8) {
    RETURN_IF_FAILED(CopyPlane(page, box, ColorFormat::kRGB8i32, DLPlaneId::kRgb, bandBuffer_));
    bitmap.pixels = reinterpret_cast<const uint8_t*>(bandBuffer_.data());
    sink_->Take(box.x0, box.y0, bitmap);
    return kOk;
  }

  CellSink* cellSink = sink_->AsCellSink();
  DLReach cells(box);
  RETURN_IF_FAILED(cellSink ? CopyCells(page, box, cells) : CopyWithTags(page, box));
  bitmap.pixels = reinterpret_cast<const uint8_t*>(bandBuffer_.data());
  bitmap.tagPlane = tagBuffer_.data();
  bitmap.tagRowWords = DLRowBytes(ColorFormat::kTags, box.width()) / sizeof(uint32_t);
  if (cellSink) {
    cellSink->TakeCells(box.x0, box.y0, bitmap, cells);
    return kOk;
  }
  const std::span tags(bitmap.tagPlane, bitmap.tagRowWords * bitmap.height);
  if (std::all_of(tags.begin(), tags.end(), [](uint32_t word) { return word == 0; })) return kOk;
  sink_->Take(box.x0, box.y0, bitmap);
  return kOk;
}

XPSErrorCode CTrimelFilterXpsRender::CopyPlane(const XPSPageHandle& page, const PixelBox& box, ColorFormat format,
                                               DLPlaneId id, PoolBuffer<uint32_t>& buffer) {
  RETURN_IF_FAILED(Reserve(box, format, buffer));
  return XPSRenderBandPlane(page, box, format, id, WordsAsBytes(buffer));
}

// The pixels come only where a mark may have painted; the counter reads none whose tag is 0.
XPSErrorCode CTrimelFilterXpsRender::CopyWithTags(const XPSPageHandle& page, const PixelBox& box) {
  RETURN_IF_FAILED(Reserve(box, ColorFormat::kRGB8i32, bandBuffer_));
  RETURN_IF_FAILED(Reserve(box, ColorFormat::kTags, tagBuffer_));
  return XPSRenderBandWithTags(page, box, WordsAsBytes(bandBuffer_), WordsAsBytes(tagBuffer_));
}

// Cells that one fill covers whole are written only where the sink learns their colour.
XPSErrorCode CTrimelFilterXpsRender::CopyCells(const XPSPageHandle& page, const PixelBox& box, DLReach& cells) {
  RETURN_IF_FAILED(Reserve(box, ColorFormat::kRGB8i32, bandBuffer_));
  RETURN_IF_FAILED(Reserve(box, ColorFormat::kTags, tagBuffer_));
  return XPSRenderBandCells(page, box, WordsAsBytes(bandBuffer_), WordsAsBytes(tagBuffer_), cells);
}

// Room for the marked part of a band, whose rows are as long as it is wide. What lies beyond the marks is never
// written, but the heap's high-water mark decides the pages that a job touches, so the buffer is no larger than the
// largest part asked for. The memory starts cleared, since not every pixel of it is written.
XPSErrorCode CTrimelFilterXpsRender::Reserve(const PixelBox& box, ColorFormat format, PoolBuffer<uint32_t>& buffer) {
  const size_t words = SizeProduct(DLRowBytes(format, box.width()), box.height()) / sizeof(uint32_t);
  if (buffer.size() < words && !buffer.AllocateZeroed(pool_, words)) return XPSReportOutOfMemory(errorLog_);
  return kOk;
}

std::unique_ptr<XpsRenderer> XpsRenderer::Create(const wchar_t* path) {
  if (!InputFile::IsUsablePath(path)) return nullptr;
  std::unique_ptr<XpsRenderer> renderer(new (std::nothrow) XpsRenderer(path));
  if (renderer) renderer->Start();
  return renderer;
}

void XpsRenderer::Start() {
  PMWorkMeter& work = pool_.work();
  work.setLimit(kWorkToOpen);
  filter_.StartJob(Ref<XPSHostStream>(&stream_));
  work.setLimit(work.limit() - kWorkToOpen + kWorkPerPage);
}

XPSErrorCode XpsRenderer::FileStream::Request(Bytes& bytes) {
  if (unconsumed_.empty()) {
    unconsumed_ = Bytes(buffer_).first(file_.Read(buffer_));
    work_.setLimit(work_.limit() + unconsumed_.size() * kWorkPerByte);
  }
  bytes = unconsumed_;
  return bytes.empty() ? kIoError : kOk;
}

void XpsRenderer::FileStream::Consume(size_t count) {
  unconsumed_ = unconsumed_.subspan(std::min(count, unconsumed_.size()));
}

}  // namespace inkcount
