// The object-tag renderer: paints the 2-bit plane that says which kind of object last touched each pixel.
//
// It is the 2-bit band renderer with the tag as its only paint. Colours and raster operations pass it by, except for
// the operation that changes nothing. A soft mask counts as a clip, but only while no real clip is in force.
#pragma once

#include <array>

#include "xpsrip/dl/band/band.h"

namespace inkcount {

class DLRenderTX final : public DLRenderBand<2> {
 public:
  explicit DLRenderTX(DLContext& context) : DLRenderBand(context, kDLTagFormat) {}

  DLStatus DLSetColor(const DLColor&) override { return DLStatus::kOk; }
  DLStatus DLSetColorKeep(const DLColor&) override { return DLStatus::kOk; }
  DLStatus DLSetShading(const DLShading&) override { return DLStatus::kOk; }
  DLStatus DLSetPattern(Ref<DLPatternCell>) override { return DLStatus::kOk; }
  DLStatus DLSetScreens(DLScreenSet) override { return DLStatus::kOk; }

  DLStatus DLSetObjectTag(DLObjectKind kind, uint8_t mode) override;
  DLStatus DLSetColorTransform(Ref<RMData> transform) override;

  // Takes one image of 1-bit pixels, or none.
  DLStatus DLSetSoftMask(DLSoftMaskList masks, uint8_t outside) override;
  DLRenderer* DLBeginGroup(const DLGroupParams& params) override;
  DLRenderer* DLEndGroup() override;

  DLStatus DLDrawImage(Ref<DLImage> image) override;
  // Clears the tags within the clip's box.
  DLStatus DLErase() override;

  DLStatus DLQuery(DLQueryRef query) override;

 private:
  DLPaintState paintState() const override;

  void PaintWith(DLObjectKind kind);
  void DropSoftMask();
  DLStatus CopyReadyTags(DLPixmapPlane tags);

  DLObjectKind objectKind_ = DLObjectKind::kNone;
  // By group level. One of them is in force when the clip stack is empty and clip() is not null.
  std::array<Ref<DLClip>, kDLMaxOpenGroups + 1> softMasks_;
  int groupLevel_ = 0;
};

}  // namespace inkcount
