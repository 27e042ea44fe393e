// The handle behind the four exported calls: it keeps the options and the totals, and sends each page down its route.
#pragma once

#include <cstdint>
#include <memory>

#include "host/count_mode.h"
#include "host/options.h"
#include "host/raster.h"
#include "inkcount/gdi.h"
#include "inkcount/inkcount.h"

namespace inkcount {

class XpsRenderer;

class CInterfaceManager {
 public:
  enum class [[nodiscard]] Outcome : int32_t;
  enum class Outcome : int32_t {
    kRendered,
    kRefused,  // The page cannot be rendered, or the job has no count mode.
    kNoRoute,  // The options describe no source.
  };

  explicit CInterfaceManager(const char* options);
  ~CInterfaceManager();

  void Initialize(const char* options);

  // Counts a page and returns what VNT_Process does.
  int32_t Process(const void* source, InkCountResult& result);

  // Renders a page for any sink; Process does it for the counter. What a sink took from a refused page means nothing.
  Outcome DispatchProcess(const void* source, RasterSink& sink);

  // The current XPS job, or null.
  XpsRenderer* xpsRenderer() const { return xpsRenderer_.get(); }

 private:
  Outcome ProcessXpsPage(const InkCountXpsPage& page, RasterSink& sink);
  Outcome ProcessEmfPage(const GdiMetafile* emf, RasterSink& sink) const;
  Outcome ProcessBgroBitmap(const uint8_t* pixels, RasterSink& sink) const;

  // A reduced page has 1 / 2^shift of the size in each direction.
  int reduceShift() const;

  InkCountResult result_ = {};

  SourceType sourceType_ = SourceType::kEmf;
  ReduceLevel reduceLevel_ = ReduceLevel::kOcta;
  ObjectMode objectMode_ = ObjectMode::kPtg;
  ColorMode colorMode_ = ColorMode::kColor;
  SaveMode saveMode_ = SaveMode::kOff;
  BlackOption blackOption_ = BlackOption::kOff;
  int32_t width_ = 0;
  int32_t height_ = 0;
  CountMode countMode_ = CountMode::kNone;

  std::unique_ptr<XpsRenderer> xpsRenderer_;  // From the first page of a job until the next job.
};

}  // namespace inkcount
