/*
 * Counts the dots of one page at a time and keeps the running totals of the handle. Process builds
 * a fresh sink for the page, DispatchProcess picks one of three routes from the options, and the
 * route feeds pixels to that sink, whose sums then join the totals. Initialize has to choose a
 * count mode first, since pages are refused without one. The XPS route alone keeps state between
 * pages: an open renderer that lasts until the next Initialize.
 */
#include "host/interface_manager.h"

#include "host/emf_converter.h"
#include "host/ink_counter.h"
#include "host/xps_render_filter.h"
#include "xpsrip/base/checked.h"

namespace inkcount {
namespace {

// Two sets of five 64-bit dot counts take 80 bytes, which leaves 8 for the two page numbers.
// Callers rely on this layout, so a change of size has to stop the build.
static_assert(sizeof(InkCountResult) == 88);

// Negative, so that it cannot be mistaken for a coverage, which is 0 for a blank page.
constexpr int32_t kPageRefused = -1;

class PageCounter final : public CellSink {
 public:
  // Each halving makes a pixel stand for four times the dots, so two fraction bits fewer are
  // dropped. At shift 3, 10 bits are dropped instead of 16, which multiplies every weight by 64.
  PageCounter(CountMode mode, int reduceShift) : mode_(mode) { counters_.fractionBits -= 2 * reduceShift; }

  // The size of the whole page, not of what is delivered: the parts left out are white and still
  // belong in the divisor of the coverage.
  void BeginPage(int32_t width, int32_t height) override { pixels_ = SizeProduct(width, height); }
  void Take(int32_t, int32_t, const BitmapDesc& rows) override { inked_ += CountInkDots(mode_, counters_, rows); }

  void TakeCells(int32_t x, int32_t y, const BitmapDesc& rows, const DLReach& cells) override {
    inked_ += CountInkDotsInCells(mode_, counters_, x, y, rows, cells);
  }

  int32_t coverage() const { return Coverage(inked_, pixels_); }
  InkCountDots dots() const {
    const InkCounters& c = counters_;
    return {c.cyan, c.magenta, c.yellow, c.black, c.cyan + c.magenta + c.yellow + c.black};
  }

 private:
  CountMode mode_;
  InkCounters counters_;
  uint64_t pixels_ = 0;
  uint64_t inked_ = 0;
};

void Accumulate(InkCountDots& sum, const InkCountDots& page) {
  sum.cyan += page.cyan;
  sum.magenta += page.magenta;
  sum.yellow += page.yellow;
  sum.black += page.black;
  sum.total += page.total;
}

}  // namespace

CInterfaceManager::CInterfaceManager(const char* options) {
  const CStringDecoder decoder(options);
  decoder.GetEnum("ID_SRCTYPE", sourceType_);
  decoder.GetEnum("ID_REDUCELEVEL", reduceLevel_);
  decoder.GetInt("N_WIDTH", width_);
  decoder.GetInt("N_HEIGHT", height_);
}

CInterfaceManager::~CInterfaceManager() = default;

void CInterfaceManager::Initialize(const char* options) {
  // Only the last page is cleared; the accumulated dots and the page numbers run on across jobs.
  result_.page = {};
  const CStringDecoder decoder(options);
  // GetEnum writes the default when the key is absent, so it reads into a local here: a job that
  // names no level keeps the one it had. The options below do fall back to their defaults.
  if (ReduceLevel level{}; decoder.GetEnum("ID_REDUCELEVEL", level)) reduceLevel_ = level;
  decoder.GetEnum("ID_OBJECTMODE", objectMode_);
  decoder.GetEnum("ID_COLORMODE", colorMode_);
  decoder.GetEnum("ID_SAVEMODE", saveMode_);
  decoder.GetEnum("ID_BLACKOPT", blackOption_);
  countMode_ = SelectCountMode(colorMode_, objectMode_, saveMode_, blackOption_);
  // The next XPS page then opens the file that it names itself.
  xpsRenderer_.reset();
}

// Unless the page was rendered, neither the totals nor the caller's result change; partial sums
// vanish with the local counter.
int32_t CInterfaceManager::Process(const void* source, InkCountResult& result) {
  PageCounter counter(countMode_, reduceShift());
  switch (DispatchProcess(source, counter)) {
    case Outcome::kRendered: break;
    case Outcome::kRefused: return kPageRefused;
    case Outcome::kNoRoute: return 0;
  }
  result_.page = counter.dots();
  Accumulate(result_.accumulated, result_.page);
  // The first page gives 0 before and 1 after.
  result_.pagesBefore = result_.pagesAfter++;
  result = result_;
  return counter.coverage();
}

CInterfaceManager::Outcome CInterfaceManager::DispatchProcess(const void* source, RasterSink& sink) {
  // XPS takes precedence over BGRO, which for an XPS job merely means full size.
  const bool xps = sourceType_ == SourceType::kXps, bitmap = !xps && reduceLevel_ == ReduceLevel::kBgro;
  if (!xps && sourceType_ != SourceType::kEmf) return Outcome::kNoRoute;
  if (bitmap && (width_ < 1 || height_ < 1)) return Outcome::kNoRoute;
  // Counted without a count mode, every page would pass for a blank one, and be billed as one.
  if (!Counts(countMode_)) return Outcome::kRefused;
  // The options alone decide what `source` is taken to point to, so the caller has to pass the
  // kind that they describe.
  if (xps) return ProcessXpsPage(*static_cast<const InkCountXpsPage*>(source), sink);
  if (bitmap) return ProcessBgroBitmap(static_cast<const uint8_t*>(source), sink);
  return ProcessEmfPage(static_cast<const GdiMetafile*>(source), sink);
}

CInterfaceManager::Outcome CInterfaceManager::ProcessXpsPage(const InkCountXpsPage& page, RasterSink& sink) {
  // Later pages of the job reuse this renderer, and their paths are not looked at.
  if (!xpsRenderer_) xpsRenderer_ = XpsRenderer::Create(page.path);
  const XPSPageRequest request{.pageIndex = page.index, .reduceShift = reduceShift()};
  if (!xpsRenderer_ || Failed(xpsRenderer_->filter().ProcessXpsPage(request, sink))) return Outcome::kRefused;
  return Outcome::kRendered;
}

CInterfaceManager::Outcome CInterfaceManager::ProcessEmfPage(const GdiMetafile* emf, RasterSink& sink) const {
  EmfHeader header = {};
  if (!GetEnhMetaFileHeader(emf, sizeof header, &header)) return Outcome::kRefused;
  const int32_t width = header.device.width >> reduceShift(), height = header.device.height >> reduceShift();
  const bool tagged = UsesObjectTags(countMode_);
  // Asked before allocating, with the size already reduced: a width of 4960 at shift 3 becomes
  // 620.
  if (!CEMF2BMPConverter::Affords(width, height, tagged)) return Outcome::kRefused;
  const PixelBuffer pixels = AllocatePixels(SizeProduct(width, height));
  const auto convert = tagged ? CEMF2BMPConverter::ConvertTagged : CEMF2BMPConverter::Convert;
  if (!pixels || !convert({width, height, pixels.get()}, emf)) return Outcome::kRefused;

  // The sink hears of the page only once the conversion has succeeded.
  sink.BeginPage(width, height);
  sink.Take(0, 0,
            {.width = width,
             .height = height,
             .rowBytes = SizeProduct(width, BitmapDesc::kBytesPerPixel),
             .pixels = reinterpret_cast<const uint8_t*>(pixels.get()),
             .bottomUp = true});
  return Outcome::kRendered;
}

// The rows run from the top down without padding, so a width of 100 means 400 bytes a row.
// DispatchProcess has already ruled out sizes below 1.
CInterfaceManager::Outcome CInterfaceManager::ProcessBgroBitmap(const uint8_t* pixels, RasterSink& sink) const {
  sink.BeginPage(width_, height_);
  sink.Take(0, 0, {width_, height_, SizeProduct(width_, BitmapDesc::kBytesPerPixel), pixels});
  return Outcome::kRendered;
}

int CInterfaceManager::reduceShift() const {
  switch (reduceLevel_) {
    case ReduceLevel::kFull:
    case ReduceLevel::kBgro: return 0;
    case ReduceLevel::kHalf: return 1;
    case ReduceLevel::kTetra: return 2;
    // OCTA, and also numbers without a name, which the option text may give.
    default: return 3;
  }
}

}  // namespace inkcount
