// The band renderer: paints one band of a page, or any other raster, in place.
//
// The depth of the planes is all that is worth compiling in. Colorants, ink or light, and what a missing plane stands
// for are looked at when the state changes, never for a pixel, and so are data (see formats.h).
#pragma once

#include <optional>

#include "xpsrip/dl/band/band_base.h"
#include "xpsrip/dl/mask.h"

namespace inkcount {

template <int Bits>
class DLRenderBand : public DLRenderBandBase {
 public:
  DLRenderBand(DLContext& context, const DLBandFormat& format) : DLRenderBandBase(context, format) {}

  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) final;
  DLStatus DLFillRect(const PixelBox& box) final;
  DLStatus DLFillTrapezoid(const DLTrapezoid& trapezoid) final;
  DLStatus DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) final;

 private:
  void PaintRun(DLRenderPlane& plane, int32_t y, DLRun run, Rop3 rop, const uint32_t* source, DLBitRow gate) final;
  void PaintBits(DLRenderPlane& plane, int32_t y, DLRun run, Rop3 rop, DLBitRow source, DLBitRow gate) final;
  void FillRows(DLRenderPlane& plane, int32_t y, int rows, DLRun run, uint32_t word) final;

  // True when a mark of that word cannot change the planes, which hold only what the last erase flooded them with;
  // false, and from then on the planes are mixed, otherwise.
  bool LeavesBandAlone(std::optional<uint32_t> word);

  // Where the planes hold the word already, forEachLeft(fill) gives the runs to store all the same.
  template <typename ForEachRun, typename ForEachLeft>
  void FillRuns(ForEachRun forEachRun, ForEachLeft forEachLeft);
  template <typename ForEachRun>
  void FillRuns(ForEachRun forEachRun) {
    FillRuns(forEachRun, [](auto) {});
  }
  void FillSpans(const DLMask& mask, const DLMaskSpans& spans, int32_t x, int32_t y, const PixelBox& area,
                 uint32_t word);
  void FillRun(int32_t y, DLRun run, DLBitRow mask);
  void StoreTrapezoid(const DLTrapezoid& trapezoid, uint32_t word);
  [[gnu::noinline]] void FillTrapezoidRuns(const DLTrapezoid& trapezoid);
};

extern template class DLRenderBand<1>;
extern template class DLRenderBand<2>;
extern template class DLRenderBand<4>;
extern template class DLRenderBand<8>;
extern template class DLRenderBand<32>;

}  // namespace inkcount
