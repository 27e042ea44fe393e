// A band renderer as naive as can be, against which the real one is checked. It decides every pixel on its own, from
// the state as it was given, and uses nothing from xpsrip/dl/band: no words, runs, tiles, plans or steppers.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "tests/dl/band/raster.h"
#include "xpsrip/dl/renderer.h"

namespace inkcount {

struct ModelScreen {
  int width;
  int height;
  int rowShift;
  std::vector<uint8_t> thresholds;  // Include 1 and 255, so that only the values 0 and 255 come out blank or solid.
};

class BandModel final : public DLRenderer {
 public:
  // Starts from a copy of the map's pixels.
  BandModel(DLContext& context, const DLPixmap& band);

  const PixelRows& pixels(int plane) const { return pixels_[plane]; }

  void SetScreens(std::vector<std::optional<ModelScreen>> screens);

  DLStatus DLSetColor(const DLColor& color) override;
  DLStatus DLSetColorKeep(const DLColor& color) override;
  DLStatus DLSetShading(const DLShading& shading) override;
  DLStatus DLSetPattern(Ref<DLPatternCell> cell) override;
  DLStatus DLSetPatternOrigin(int32_t x, int32_t y) override;
  DLStatus DLSetObjectTag(DLObjectKind kind, uint8_t mode) override;
  // Must see the clip before anybody links it.
  DLStatus DLPushClip(Ref<DLClip> clip) override;
  DLStatus DLPopClip() override;
  DLStatus DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) override;
  DLStatus DLFillRect(const PixelBox& box) override;
  DLStatus DLFillTrapezoid(const DLTrapezoid& trapezoid) override;
  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) override;
  DLStatus DLDrawImage(Ref<DLImage> image) override;
  DLStatus DLErase() override;

 private:
  struct Clip {
    PixelBox box;
    PixelRows mask;
  };
  struct Placed {
    Ref<DLPatternCell> cell;
    int x = 0;
    int y = 0;
  };
  struct Mark {
    bool painted;
    bool covered;
    std::function<uint32_t(DLPlaneId)> source;
  };

  bool tags() const { return colorFormat() == ColorFormat::kTags; }
  int fillMode() const { return static_cast<int>(paintMode()) | (stencil_.cell ? 0 : 2); }
  uint32_t Marking(bool marks) const { return marks != additive_ ? AllOnes(bits_) : 0; }

  int Colorant(DLPlaneId id) const;
  const ModelScreen* ScreenOf(DLPlaneId id) const;
  const DLPixmapPlane* Serving(const DLPixmap& from, DLPlaneId id) const;
  uint32_t Level(DLPlaneId id, uint32_t value, int x, int y) const;
  uint32_t CellPixel(const Placed& placed, const DLPixmapPlane& plane, int x, int y) const;
  uint32_t Paint(DLPlaneId id, int x, int y) const;
  uint32_t Sample(const DLImage& image, const DLPixmapPlane& plane, DLPlaneId id, int x, int y) const;
  bool PaintIsUniform(DLPlaneId id, bool ones) const;
  std::optional<bool> UniformPaint() const;
  int InternalCode() const;
  int FoldedCode() const;
  bool Drops(bool mask) const;
  bool ColorMarks() const;
  bool ClipMasked() const;
  bool ClipBit(int x, int y) const;
  bool StencilBit(int x, int y) const;
  bool Gate(int x, int y, bool maskBit) const;
  void ForEachPixel(PixelBox box, bool covers, const std::function<Mark(int, int)>& mark);

  DLPixmap band_;
  int bits_;
  bool additive_;
  std::vector<PixelRows> pixels_;
  std::vector<Clip> clips_;
  std::vector<std::optional<ModelScreen>> screens_;
  DLShading shading_;
  bool shaded_ = false;
  bool keepsStencil_ = false;
  uint32_t tag_ = 0;
  Placed origin_;
  Placed pattern_;
  Placed stencil_;
};

}  // namespace inkcount
