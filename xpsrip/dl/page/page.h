// The page: the target that cuts a page into bands, records each mark into the bands that it touches, and renders them
// when the host asks. Made by DLPageCreate; only the files of this folder know the class.
#pragma once

#include <cstdint>
#include <span>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/page/band.h"
#include "xpsrip/dl/page/band_output.h"
#include "xpsrip/dl/page/page_state.h"
#include "xpsrip/dl/page/statistics.h"
#include "xpsrip/dl/renderer.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

class DLPage final : public DLRenderer {
 public:
  DLPage(DLContext& context, const DLPageSetup& setup);
  // The second half of construction; false without memory.
  [[nodiscard]] bool CreateBands(bool earlyRender);

  // State and groups: page.cpp.
  DLStatus DLFinish() override;
  DLStatus DLSetColor(const DLColor& color) override;
  DLStatus DLSetShading(const DLShading& shading) override;
  DLStatus DLSetPattern(Ref<DLPatternCell> cell) override;
  DLStatus DLSetPatternOrigin(int32_t x, int32_t y) override;
  DLStatus DLSetColorKeep(const DLColor& color) override;
  DLStatus DLSetScreens(DLScreenSet screens) override;
  DLStatus DLSetColorSpace(Ref<DLColorSpace> space) override;
  DLStatus DLSetColorTransform(Ref<RMData> transform) override;
  DLStatus DLSetObjectTag(DLObjectKind kind, uint8_t mode) override;
  DLStatus DLPushClip(Ref<DLClip> clip) override;
  DLStatus DLPopClip() override;
  DLStatus DLSetAlpha(uint8_t alpha) override;
  DLStatus DLSetSoftMask(DLSoftMaskList masks, uint8_t outside) override;
  DLStatus DLSetAlphaMode(DLAlphaMode mode) override;
  DLStatus DLSetBlendMode(DLBlendMode mode) override;
  DLRenderer* DLBeginGroup(const DLGroupParams& params) override;
  DLRenderer* DLEndGroup() override;
  DLStatus DLReserved(const DLAuxState&) override { return DLStatus::kNotImplemented; }

  // Marks: page_marks.cpp.
  DLStatus DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) override;
  DLStatus DLFillRect(const PixelBox& box) override;
  DLStatus DLFillTrapezoid(const DLTrapezoid& trapezoid) override;
  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) override;
  DLStatus DLDrawImage(Ref<DLImage> image) override;
  DLStatus DLErase() override;

  // Results: page_output.cpp.
  DLStatus DLCopyOut(DLPixmap& pixmap) override;
  // Spares cells only of a box within one band.
  DLStatus DLCopyOutCells(DLPixmap& pixmap, DLReach& cells) override;
  uint32_t DLHash() override;
  DLStatus DLQuery(DLQueryRef query) override;
  uint64_t DLGetInfo(DLInfoKind kind) override;

 private:
  using Primitive = DLPageStatistics::Primitive;
  using PaintColumn = DLPageStatistics::Paint;

  DLStatus OnROPChanged() override;
  DLStatus OnPaintModeChanged() override;
  DLStatus OnAuxStateChanged() override;

  void SetPaint(DLPagePaint::Kind kind, Ref<DLPatternCell> pattern);
  void ClipChanged();
  void ReachChanged();
  PixelBox GroupReach() const;
  // A page that has lost a mark would count too little, so it remembers its first failure and answers it from then on.
  DLStatus Remember(DLStatus status) { return firstFailure_ = FirstFailure(firstFailure_, status); }

  // The bands on the rows of a box that lies on the page.
  std::span<DLBand> BandsOf(const PixelBox& box);
  template <class DrawInBand>
  DLStatus Dispatch(Primitive primitive, const PixelBox& bounds, DrawInBand draw);
  DLStatus SimplifyAlpha(Ref<DLImage>& image);

  bool CanDeliver(const DLPixmap& request) const;
  DLStatus DLPageBandsUniform(std::span<const DLBand> bands, DLPlaneId plane) const;
  DLStatus UniformAnswer(const DLPixmap& request);
  PixelBox MarksIn(const PixelBox& area);

  const PixelBox box_;
  const FixedDivisor bandHeight_;  // The band of every mark is found by it.
  DLPageState state_;
  PixelBox reach_;  // Where a mark can show under the current clip, alpha and groups.
  PoolVector<DLBand> bands_;
  DLBandOutput output_;
  DLPageStatistics statistics_;
  PaintColumn paintColumn_ = PaintColumn::kSolid;
  bool emptyPattern_ = false;  // There is nothing to paint with; only images are drawn.
  bool finished_ = false;
  DLStatus firstFailure_ = DLStatus::kOk;
};

}  // namespace inkcount
