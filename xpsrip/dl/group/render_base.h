// The part of a transparency group renderer that is the same for every pixel format: it keeps the drawing state, clips
// each primitive, cuts it into runs, and begins and ends nested groups. DLXRender adds the arithmetic on samples.
#pragma once

#include <cstdint>

#include "xpsrip/dl/band/bit_row.h"
#include "xpsrip/dl/group/color_source.h"
#include "xpsrip/dl/group/composite.h"
#include "xpsrip/dl/group/painter.h"
#include "xpsrip/dl/renderer.h"
#include "xpsrip/pm/buffer.h"

namespace inkcount {

class DLXRenderBase;

// The memory of the groups at one depth of nesting. A band may hold thousands of groups, one after another, and they
// all use the same few blocks.
struct DLXStorage {
  PoolBuffer<uint8_t> bytes;
  PoolPtr<DLXStorage> nested;
};

struct DLXGroupSetup {
  PixelBox box;
  ColorFormat colorFormat = ColorFormat::kGray8;
  Ref<DLColorSpace> blendSpace;  // Null for alpha only.
  bool subtractive = false;
  bool knockout = false;
  DLPixmapPlane color;  // A plane that the group lacks has no data.
  DLPixmapPlane alpha;
  DLPixmapPlane shape;
  DLXRenderBase* parent = nullptr;
  bool isolated = true;  // Else the parent, whose format is the same, is the backdrop.
  // The planes are read only once the group ends, is finished or is copied out. So an isolated group clears them only
  // as its marks need them, and wholly then; and any group may put off copying rows down until then.
  bool clearsLate = true;
  // Its bytes begin with the scratch rows; a nested group's planes follow.
  DLXStorage* storage = nullptr;
  PoolPtr<DLXStorage> ownedStorage;

  int pixelBytes() const;
  size_t scratchBytes() const;
};

// The renderer that fits the blend space; null when there is none, or no memory.
Ref<DLXRenderBase> DLXRenderCreateVariant(DLContext& context, DLXGroupSetup setup);

class DLXRenderBase : public DLRenderer {
 public:
  DLStatus DLFinish() final;
  DLStatus DLSetColor(const DLColor& color) final { return colors_.SetColor(color); }
  DLStatus DLSetShading(const DLShading& shading) final { return colors_.SetShading(shading); }
  DLStatus DLSetPattern(Ref<DLPatternCell> cell) final { return colors_.SetPattern(std::move(cell)); }
  DLStatus DLSetPatternOrigin(int32_t x, int32_t y) final;
  DLStatus DLSetColorKeep(const DLColor& color) final { return colors_.SetColorKeep(color); }
  DLStatus DLSetColorSpace(Ref<DLColorSpace> space) final;
  DLStatus DLSetColorTransform(Ref<RMData> transform) final;
  DLStatus DLPushClip(Ref<DLClip> clip) final;
  DLStatus DLPopClip() final;
  DLStatus DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) final;
  DLStatus DLFillRect(const PixelBox& box) final;
  DLStatus DLFillTrapezoid(const DLTrapezoid& trapezoid) final;
  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) final { return DLFillRect({x0, y, x1, y}); }
  DLStatus DLDrawImage(Ref<DLImage> image) final;
  // Paints nothing: it latches the current colour as the background that DLFinish flattens over.
  DLStatus DLErase() final;
  DLStatus DLSetAlpha(uint8_t alpha) final;
  DLStatus DLSetSoftMask(DLSoftMaskList masks, uint8_t outside) final;
  DLStatus DLSetAlphaMode(DLAlphaMode mode) final;
  DLRenderer* DLBeginGroup(const DLGroupParams& params) final;
  DLRenderer* DLEndGroup() final;
  // Makes the caller's map describe the planes of a top-level group; no pixel is copied.
  DLStatus DLCopyOut(DLPixmap& pixmap) final;
  DLStatus DLQuery(DLQueryRef query) final;
  DLStatus DLReserved(const DLAuxState&) final { return DLStatus::kNotImplemented; }

 protected:
  // The colour pointers of a run, untyped.
  using Run = DLXRun<uint8_t>;

  // `name` is the variant's, for diagnostics.
  DLXRenderBase(DLContext& context, DLRendererKind kind, const char* name, DLXGroupSetup setup);
  ~DLXRenderBase() override;

  DLStatus OnAuxStateChanged() final { return DLStatus::kNotImplemented; }

  bool knockout() const { return group_.knockout; }
  bool subtractive() const { return group_.subtractive; }
  void setBlends(bool blends) { blends_ = blends; }

  virtual void Composite(const Run& run, const uint8_t* source, const DLXCoverage& coverage) const = 0;
  virtual void RemoveBackdrop(const Run& run) const = 0;
  virtual void CompositeGroup(const Run& run, const uint8_t* groupColor, const uint8_t* groupAlpha,
                              const DLXCoverage& coverage) const = 0;
  virtual void Flatten(const Run& run, const uint8_t* background) const = 0;

 private:
  // The pixels that an image brings to one device row, from column x on. The current paint stands in for missing
  // colours, and missing alpha is opaque.
  struct ImageRow {
    int32_t x = 0;
    const uint8_t* color = nullptr;
    const uint8_t* alpha = nullptr;
    const uint8_t* shape = nullptr;
    bool showsBackdrop = false;  // The colours are those of a non-isolated group over this one, alpha its own.
  };

  Run RunAt(const DLXSpan& span) const;
  Run WholeRow(int32_t y) const { return RunAt({y, group_.box.x0, group_.box.width()}); }
  // The `count` pixels of `run` from its pixel `first` on.
  Run PartOf(const Run& run, int first, int count) const;
  // The same columns a row further down.
  Run Below(const Run& run) const;
  void ClipChanged();

  bool paintsPlainColor() const { return !blends_ && painter_.isUniform() && colors_.isPlainColor(); }
  // A `fresh` box is one where an isolated group has had nothing painted: its alpha is not read, and may be unset.
  void FillPlain(const PixelBox& box, bool fresh);
  void FillPlainRun(const Run& run, bool fresh = false);
  // `bits` is the mask's top visible row.
  void FillPlainMask(DLBitRow bits, size_t rowWords, const PixelBox& visible);
  // The same for an opaque colour through the stretches of a mask placed at (x, y).
  void StorePlainSpans(const DLMaskSpans& spans, int32_t x, int32_t y, const PixelBox& visible);
  int RowsPaintedAlike(const Run& top, const PixelBox& box) const;
  // Widens the box of all that the group has been given to paint.
  void NotePainted(const PixelBox& box) { painted_ = painted_.Union(box); }
  // Makes the planes hold what they mean over the box, of which the part `stored` is about to be stored whole.
  void ClearFor(const PixelBox& box, const PixelBox& stored = {}) {
    // Most marks meet no such box, which the first test, on an empty one too, tells.
    if (box.x0 <= repeating_.x1 && repeating_.x0 <= box.x1 && box.y0 <= repeating_.y1 && repeating_.y0 <= box.y1) {
      CopyDownRepeating();
    }
    if (!cleared_.Contains(box)) ClearMore(box, stored);
  }
  void ClearMore(const PixelBox& box, const PixelBox& stored);
  // The rows of the box below its top one are to repeat it. A gradient's boxes side by side are copied down as one.
  void RepeatTopRow(const PixelBox& box);
  void CopyDownRepeating();
  // The columns lie within the bounds. A failure is kept for TakeFailure, since the walkers cannot pass it up.
  void PaintRow(int32_t y, DLRun columns, const ImageRow& image);
  void PaintRun(const DLXSpan& span, const ImageRow& image);
  DLStatus TakeFailure() { return std::exchange(firstFailure_, DLStatus::kOk); }

  bool AllocateNested(DLXGroupSetup& setup);
  DLStatus DrawGroup(const DLXRenderBase& child);

  const char* const name_;
  const DLXGroupSetup group_;
  const size_t pixelBytes_;
  DLXColorSource colors_;
  DLXPainter painter_;
  bool blends_ = false;
  PixelBox bounds_;                   // The group's box within the top clip's.
  PixelBox painted_;                  // Outside it, an isolated group's alpha is still 0.
  PixelBox cleared_;                  // Outside it, colour, alpha and shape are 0 without being set, and hold anything.
  PixelBox repeating_;                // Its rows below the top one hold anything until they are copied from it.
  const DLClip* clipMask_ = nullptr;  // The top clip, while it has a mask.
  int clipDepth_ = 0;
  DLStatus firstFailure_ = DLStatus::kOk;
};

}  // namespace inkcount
