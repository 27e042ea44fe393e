// The XPS route: hosts a RIP job, and pulls its pages band by band into a sink.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "host/raster.h"
#include "platform/file.h"
#include "xpsrip/pm/buffer.h"
#include "xpsrip/xps/job/job_control.h"

namespace inkcount {

class CTrimelFilterXpsRender final : private XPSHost {
 public:
  explicit CTrimelFilterXpsRender(PMPool& pool);
  ~CTrimelFilterXpsRender();

  // A job that cannot be started simply has no pages.
  void StartJob(Ref<XPSHostStream> package);

  XPSErrorCode ProcessXpsPage(const XPSPageRequest& request, RasterSink& sink);

  XPSErrorLog& errorLog() { return errorLog_; }

 private:
  XPSErrorCode OnQueryPixelFormat(ColorFormat& format) override;
  XPSErrorCode OnQueryRebuildColor(bool& rebuild) override;
  XPSErrorCode OnQueryJobSettings(XPSTicketSettings& settings) override;
  XPSErrorCode OnQueryAdjustPrintTicket(XPSTicketSettings& settings) override;
  XPSErrorCode OnQueryAdjustPrintTicketForFixedPage(XPSTicketSettings& settings) override;
  XPSErrorCode OnQueryColorantList(RMColorantList& list) override;
  XPSErrorCode HostBandOutput(const XPSPageHandle& page) override;

  XPSErrorCode PullPage();
  XPSErrorCode ReserveForPage(XPSPageHandle page);
  XPSErrorCode CopyPlane(const XPSPageHandle& page, const PixelBox& box, ColorFormat format, DLPlaneId id,
                         PoolBuffer<uint32_t>& buffer);
  XPSErrorCode CopyWithTags(const XPSPageHandle& page, const PixelBox& box);
  XPSErrorCode CopyCells(const XPSPageHandle& page, const PixelBox& box, DLReach& cells);
  XPSErrorCode Reserve(const PixelBox& box, ColorFormat format, PoolBuffer<uint32_t>& buffer);

  PMPool& pool_;
  XPSSeverityTable severityTable_;
  std::array<char, 1024> logBuffer_;
  XPSErrorLog errorLog_;
  PoolBuffer<uint32_t> bandBuffer_;  // These two only grow, to the largest marked part of a band.
  PoolBuffer<uint32_t> tagBuffer_;
  XPSJobControl job_;

  // Of the page that is being processed.
  XPSPageRequest request_;
  RasterSink* sink_ = nullptr;
};

// An open XPS file with all that its job needs.
class XpsRenderer {
 public:
  // In steps of the work meter. Both limits rise with every byte of the file, since a large one may rightly take long.
  static constexpr uint64_t kWorkToOpen = 2'000'000'000;
  static constexpr uint64_t kWorkPerPage = 6'000'000'000;
  static constexpr uint64_t kWorkPerByte = 500;

  // Null for a path that cannot be used and when memory runs out. A file that cannot be read has no pages.
  static std::unique_ptr<XpsRenderer> Create(const wchar_t* path);

  CTrimelFilterXpsRender& filter() { return filter_; }

 private:
  class FileStream final : public XPSHostStream {
   public:
    FileStream(const wchar_t* path, PMWorkMeter& work) : file_(path), work_(work) {}
    XPSErrorCode Request(Bytes& bytes) override;
    void Consume(size_t count) override;

   private:
    InputFile file_;
    PMWorkMeter& work_;
    std::array<uint8_t, 32768> buffer_;
    Bytes unconsumed_;
  };

  explicit XpsRenderer(const wchar_t* path) : stream_(path, pool_.work()) {}
  void Start();

  PMPool pool_;
  FileStream stream_;
  CTrimelFilterXpsRender filter_{pool_};
};

}  // namespace inkcount
