// All of a band renderer that does not depend on the depth of its planes: planes, clip, paint, images and the answers
// to questions. DLRenderBand<Bits> adds the loops that store pixels.
//
// Every mark comes down to runs of D = gate ? rop(P, S, D) : D. The gate is one row of bits, made of the clip's mask,
// the pattern's stencil and the mark's own mask. Rows are given by device y, runs by band column.
#pragma once

#include <cstdint>
#include <optional>

#include "xpsrip/dl/band/bit_row.h"
#include "xpsrip/dl/band/formats.h"
#include "xpsrip/dl/band/pattern.h"
#include "xpsrip/dl/band/plan.h"
#include "xpsrip/dl/band/plane_color.h"
#include "xpsrip/dl/pixmap_reach.h"
#include "xpsrip/dl/renderer.h"
#include "xpsrip/pm/buffer.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

class DLImageMaskRows;

struct DLRenderPlane {
  DLPixmapPlane plane;
  std::optional<int> colorant;  // A plane that is none of the format's takes the first colour byte and no screen.
  DLPlaneColor color;
  PoolBuffer<uint8_t> produced;  // What a copy-out lent to its caller, when the plane has a producer.
};

class DLRenderBandBase : public DLRenderer {
 public:
  // The second half of construction. False without memory, or when a plane cannot hold the map's rectangle.
  [[nodiscard]] bool Attach(const DLPixmap& pixmap);
  // From then on erases, and with kAll fills rectangles, only within the reach, which the caller keeps alive. Its cells
  // are whole words of a band that begins on a word, and so is the renderer's.
  void LimitTo(const DLReach& reach, DLReachUse use) {
    if (band_.x0 % kDLWordBits != 0) return;
    reach_ = &reach;
    rectsInReach_ = use == DLReachUse::kAll;
  }

  DLStatus DLSetColor(const DLColor& color) override;
  DLStatus DLSetColorKeep(const DLColor& color) override;
  DLStatus DLSetShading(const DLShading& shading) override;
  // A failure leaves the paint as it was.
  DLStatus DLSetPattern(Ref<DLPatternCell> cell) override;
  // Takes effect with the next DLSetPattern.
  DLStatus DLSetPatternOrigin(int32_t x, int32_t y) override;
  DLStatus DLSetScreens(DLScreenSet screens) override;
  DLStatus DLSetColorTransform(Ref<RMData> transform) override;

  // Neither can fail: the page has checked the order of the clips.
  DLStatus DLPushClip(Ref<DLClip> clip) override;
  DLStatus DLPopClip() override;

  DLStatus DLDrawImage(Ref<DLImage> image) override;
  DLStatus DLErase() override;

  // A plane of the caller's that has no data is pointed at the band's own.
  DLStatus DLCopyOut(DLPixmap& pixmap) override;
  uint32_t DLHash() override;
  DLStatus DLQuery(DLQueryRef query) override;
  uint64_t DLGetInfo(DLInfoKind kind) override;

 protected:
  // Rows of working memory. Those of bits are addressed by band column; the others start at a run's first word.
  struct Scratch {
    uint32_t* source = nullptr;  // S at the band's depth.
    uint32_t* mask = nullptr;    // The gate at the band's depth.
    uint32_t* gateBits = nullptr;
    uint32_t* maskBits = nullptr;    // An image's scaled mask.
    uint32_t* sampleBits = nullptr;  // An image's 1-bit samples.
    uint8_t* colorValues = nullptr;  // 8-bit values of the paint and of an image, on their way to a screen.
    uint8_t* sampleValues = nullptr;
    int32_t* sampleOffsets = nullptr;
  };

  DLRenderBandBase(DLContext& context, const DLBandFormat& format);

  // Paints a run of one plane. `source` starts at the run's first word, and may be null when the code does not use it.
  virtual void PaintRun(DLRenderPlane& plane, int32_t y, DLRun run, Rop3 rop, const uint32_t* source,
                        DLBitRow gate) = 0;
  // The same with one bit of S for each pixel.
  virtual void PaintBits(DLRenderPlane& plane, int32_t y, DLRun run, Rop3 rop, DLBitRow source, DLBitRow gate) = 0;
  // Stores the word into the run on `rows` rows from y on, as painting each with no gate and a code of that result
  // does.
  virtual void FillRows(DLRenderPlane& plane, int32_t y, int rows, DLRun run, uint32_t word) = 0;

  DLStatus OnROPChanged() override;
  DLStatus OnPaintModeChanged() override;
  virtual DLPaintState paintState() const;
  // A gradient sets a colour for each of its steps, and those seldom change the state that the plan depends on.
  void SelectOps() {
    const DLPaintState state = paintState();
    if (state != planState_) {
      plan_ = DLRenderSelectOps(state);
      planState_ = state;
    }
    NotePlainWord();
  }
  void NotePlainWord();
  // To be called when every plane has been given that solid word, with no new plan: a tag renderer's paint changes
  // that way with every kind of mark.
  void NoteSolidWord(uint32_t word) {
    if (plainPlan_) plainWord_ = ConstantResult(plan_.fillRop, &word);
  }
  // The word that each run stores when there is nothing else to heed: one plane, no coverage, clip mask or stencil,
  // a mask that only limits, and a code that gives the same word everywhere. Every mark asks, so it is kept.
  std::optional<uint32_t> PlainWord() const { return plainWord_; }
  // The result of the code when that is the same word everywhere, given the paint's solid word or null.
  static std::optional<uint32_t> ConstantResult(Rop3 rop, const uint32_t* solidWord) {
    if (rop == kRop3Zeros) return 0;
    if (rop == kRop3Ones) return ~0u;
    if (solidWord && rop == kRop3Pattern) return *solidWord;
    return std::nullopt;
  }

  // Limits the marks to a clip, or to the band alone. The caller keeps the clip alive.
  void UseClip(const DLClip* clip);
  const DLClip* clip() const { return clip_; }

  // Counts the rows, since a band may end at the last coordinate.
  template <typename Visit>
  static void ForEachRow(const PixelBox& box, Visit visit) {
    for (int32_t row = 0, rows = box.height(); row < rows; ++row) visit(box.y0 + row);
  }

  DLRun RunOf(int32_t x0, int32_t x1) const { return {x0 - band_.x0, x1 - band_.x0}; }
  uint32_t* RowOf(const DLPixmapPlane& plane, int32_t y) const { return plane.wordRow(y - band_.y0); }

  // The pixels of a run that a mark with that mask may change. Valid until the next call.
  DLBitRow Gate(int32_t y, DLRun run, DLBitRow mask = {}, DLMaskUse use = DLMaskUse::kLimit) {
    if (use == DLMaskUse::kOpaque && !plan_.stencilled) mask = {};
    return plan_.clipMasked || plan_.stencilled ? CombineGate(y, run, mask, use) : mask;
  }

  // Sets every byte of the planes within the reach, and clears the coverage plane.
  void Flood(uint8_t value);
  // Calls visit(PixelBox) for the parts of `area` that an erase must set.
  template <class Visit>
  void ForEachErased(const PixelBox& area, Visit visit) const {
    if (reach_) return reach_->ForEachErased(area, visit);
    if (!area.empty()) visit(area);
  }

  // The same for the parts that an erase left to the marks that cover them.
  template <class Visit>
  void ForEachUnerased(const PixelBox& area, Visit visit) const {
    if (reach_) reach_->ForEachCovered(area, visit);
  }

  // Calls visit(PixelBox) for the parts of `area`, which is not empty, that a rectangle must paint.
  template <class Visit>
  void ForEachFilled(const PixelBox& area, Visit visit) const {
    if (rectsInReach_) return reach_->ForEachBox(area, visit);
    visit(area);
  }

  // Enters a run of a mark into the coverage plane.
  void Cover(int32_t y, DLRun run, DLBitRow mask = {});

  const DLBandFormat& format_;
  PixelBox band_;
  PixelBox clipBox_;  // Lies within the band.
  PoolVector<DLRenderPlane> planes_;
  std::optional<DLPixmapPlane> coverage_;  // The map's 1-bit mask plane: set wherever a mark has been.
  DLPaintPlan plan_;
  std::optional<DLPaintState> planState_;  // what plan_ was made for
  Scratch scratch_;
  // What the last erase flooded the planes with, while they are known to hold nothing else. That holds for the erased
  // parts alone: a fill of that value still paints the others, and within this box it has.
  DLPlaneState bandState_ = DLPlaneState::kMixed;
  PixelBox unerasedFilled_;

 private:
  enum class ColorKind { kColor, kKeptColor, kShading };

  bool AttachPlanes(const DLPixmap& pixmap, uint32_t* colorRows, size_t rowWords);
  DLBitRow CombineGate(int32_t y, DLRun run, DLBitRow mask, DLMaskUse use);
  DLStatus ApplyColor();
  void PaintChanged();

  // kNothingDone where a plane of samples has no pixels, so that the image paints none.
  DLStatus CheckSamples(const DLImage& image) const;
  const DLPixmapPlane* SamplesOf(const DLPixmap& pixmap, const DLRenderPlane& plane) const;
  DLStatus DrawSamples(DLRenderPlane& plane, DLPixmapPlane samples, DLImageMaskRows& masks);
  void DrawWithoutSamples(DLRenderPlane& plane, DLImageMaskRows& masks);

  bool plainPlan_ = false;  // All but the code and the paint allow a plain word.
  std::optional<uint32_t> plainWord_;
  PoolBuffer<uint32_t> scratchWords_;
  const DLClip* clip_ = nullptr;
  const DLReach* reach_ = nullptr;
  bool rectsInReach_ = false;

  // The last colour or shading, kept so that new screens can be applied to it.
  ColorKind colorKind_ = ColorKind::kColor;
  DLShading shading_;
  bool colorMarks_ = false;
  DLPlaneState planeState_ = DLPlaneState::kMixed;

  int32_t patternOriginX_ = 0;
  int32_t patternOriginY_ = 0;
  std::optional<DLPlacedCell> stencil_;
};

}  // namespace inkcount
