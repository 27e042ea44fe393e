// DLRenderer, the interface of every drawing target: page, recorder, filters, band and group renderers.
//
// The default bodies are those of a target that draws nothing and only keeps its clip stack. A reference passed by
// value is handed over, whatever the answer; everything else is borrowed for the length of the call.
#pragma once

#include <array>
#include <cstdint>

#include "xpsrip/base/box.h"
#include "xpsrip/base/color_format.h"
#include "xpsrip/dl/clip.h"
#include "xpsrip/dl/color_space.h"
#include "xpsrip/dl/context.h"
#include "xpsrip/dl/drawing_state.h"
#include "xpsrip/dl/image.h"
#include "xpsrip/dl/mask.h"
#include "xpsrip/dl/object_kind.h"
#include "xpsrip/dl/pattern_cell.h"
#include "xpsrip/dl/pixmap.h"
#include "xpsrip/dl/pixmap_reach.h"
#include "xpsrip/dl/query.h"
#include "xpsrip/dl/screen.h"
#include "xpsrip/dl/status.h"
#include "xpsrip/dl/trapezoid.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

enum class DLRendererKind : uint32_t {
  kPage = 0,
  kRecorder = 2,
  kNull = 3,
  kPattern = 5,
  kInsideness = 6,
  kHatch = 7,
  kColorConvertFilter = 8,
  kTee = 11,
  kObjectTypeFilter = 12,
  kTags = 13,
  kK1 = 14,
  kK2 = 15,
  kK4 = 16,
  kK8 = 17,
  kRgb8 = 21,
  kRgb8i32 = 22,
  kCmy1 = 23,
  kCmy2 = 24,
  kCmy4 = 25,
  kCmy8 = 26,
  kCmyk1 = 28,
  kCmyk2 = 29,
  kCmyk4 = 30,
  kCmyk8 = 31,
  kGroupAlpha = 36,
  kGroup1c8 = 37,
  kGroup3c8 = 38,
  kGroup4c8 = 39,
  kGroup3c16 = 40,
  kShape = 41,
  kNullGroup = 42,
};

enum class DLInfoKind : uint32_t {
  kListBytes = 1,
  kResidentPlaneBytes = 2,
  kProducedPlaneBytes = 4,
  kMemoryBytes = 7,  // All that the target holds.
  kImageCount = 8,
  kSpillBytes = 16,
  kAlignedBandHeight = 32,
  kColorFormat = 64,
};

class DLRenderer : public RefCounted {
 public:
  ~DLRenderer() override;

  DLContext& context() const { return context_; }
  PMPool& pool() const { return context_.pool; }
  DLRendererKind kind() const { return kind_; }
  ColorFormat colorFormat() const { return colorFormat_; }
  uint64_t serial() const { return serial_; }
  uint8_t rop() const { return rop_; }
  DLPaintMode paintMode() const { return paintMode_; }
  const DLAuxState& auxState() const { return auxState_; }
  DLClip* clipTop() const { return clipTop_.get(); }
  // Null for the targets that do not keep it.
  const Ref<DLColorSpace>& colorSpace() const { return colorSpace_; }

  // Ends the drawing.
  virtual DLStatus DLFinish();

  // The paint of the following marks. Each replaces the others, but DLSetColorKeep leaves a pattern in force.
  virtual DLStatus DLSetColor(const DLColor& color);
  virtual DLStatus DLSetShading(const DLShading& shading);
  virtual DLStatus DLSetPattern(Ref<DLPatternCell> cell);
  virtual DLStatus DLSetPatternOrigin(int32_t x, int32_t y);
  virtual DLStatus DLSetColorKeep(const DLColor& color);
  virtual DLStatus DLSetScreens(DLScreenSet screens);
  // The space of the following colours and images; null for the target's own.
  virtual DLStatus DLSetColorSpace(Ref<DLColorSpace> space);
  // The device record of the following objects. Its object class sets the object kind too.
  virtual DLStatus DLSetColorTransform(Ref<RMData> transform);
  virtual DLStatus DLSetObjectTag(DLObjectKind kind, uint8_t mode);

  // Takes a clip without a parent, which it links under the top, or a child of the top; kClipNotChild for any other.
  virtual DLStatus DLPushClip(Ref<DLClip> clip);
  virtual DLStatus DLPopClip();

  // Each does nothing when the target has the value already; otherwise it stores it and calls the hook below.
  DLStatus DLSetROP(uint8_t code) { return Store(rop_, code) ? OnROPChanged() : DLStatus::kOk; }
  DLStatus DLSetPaintMode(DLPaintMode mode) { return Store(paintMode_, mode) ? OnPaintModeChanged() : DLStatus::kOk; }
  DLStatus DLSetAuxState(const DLAuxState& aux) { return Store(auxState_, aux) ? OnAuxStateChanged() : DLStatus::kOk; }

  // The marks. (x, y) is the top left pixel of a mask; both ends of a span are painted.
  virtual DLStatus DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y);
  virtual DLStatus DLFillRect(const PixelBox& box);
  virtual DLStatus DLFillTrapezoid(const DLTrapezoid& trapezoid);
  virtual DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1);
  virtual DLStatus DLDrawImage(Ref<DLImage> image);
  // Fills the whole target with the current colour.
  virtual DLStatus DLErase();

  // How the following marks are composited. A group starts with the defaults, and is itself composited with the
  // values in force at its begin, which hold again after its end.
  virtual DLStatus DLSetAlpha(uint8_t alpha);
  // `outside` is the mask's value beyond its rectangle.
  virtual DLStatus DLSetSoftMask(DLSoftMaskList masks, uint8_t outside);
  virtual DLStatus DLSetAlphaMode(DLAlphaMode mode);
  virtual DLStatus DLSetBlendMode(DLBlendMode mode);

  // Both give the target of the following drawing, or null on failure. A group's own target belongs to the one that
  // began it, which the caller keeps alive, and is gone after its DLEndGroup.
  virtual DLRenderer* DLBeginGroup(const DLGroupParams& params);
  virtual DLRenderer* DLEndGroup();

  // Fills the planes of the caller's map; kNoRaster when the target holds no pixels.
  virtual DLStatus DLCopyOut(DLPixmap& pixmap);
  // The same for a map of pixels with tags, whose box is not empty, for a reader that reads only the cells that
  // `cells` gives and learns the others' pixels from it (see DLReach::Spared). By default every cell is written.
  virtual DLStatus DLCopyOutCells(DLPixmap& pixmap, DLReach& cells);
  virtual uint32_t DLHash();
  virtual DLStatus DLQuery(DLQueryRef query);
  virtual uint64_t DLGetInfo(DLInfoKind kind);
  // kOk when something was freed, else kNothingDone.
  virtual DLStatus DLReclaimMemory(uint32_t flags, int urgency);
  virtual DLStatus DLReserved(const DLAuxState& words);

  // For groups that have a target of their own: the parent keeps it from its DLBeginGroup, which returns
  // OpenGroup(child), until the child's DLEndGroup returns parent.CloseGroup() and thereby destroys the child.
  DLRenderer* OpenGroup(Ref<DLRenderer> child);
  DLRenderer* CloseGroup();

 protected:
  DLRenderer(DLContext& context, DLRendererKind kind, ColorFormat format);

  virtual DLStatus OnROPChanged();
  virtual DLStatus OnPaintModeChanged();
  virtual DLStatus OnAuxStateChanged();

  // For targets that keep a stack of their own rules.
  const Ref<DLClip>& clipTopRef() const { return clipTop_; }
  void PushAnyClip(Ref<DLClip> clip);  // Whatever its parent.
  void setClipTop(Ref<DLClip> clip) { clipTop_ = std::move(clip); }
  void setColorSpace(Ref<DLColorSpace> space) { colorSpace_ = std::move(space); }

 private:
  template <class T>
  static bool Store(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
  }

  DLContext& context_;
  const DLRendererKind kind_;
  const ColorFormat colorFormat_;
  const uint64_t serial_;
  uint8_t rop_ = kRopPaint;
  DLPaintMode paintMode_ = DLPaintMode::kTransparent;
  DLAuxState auxState_{};
  Ref<DLClip> clipTop_;
  Ref<DLColorSpace> colorSpace_;
  Ref<DLRenderer> openGroup_;
};

}  // namespace inkcount
