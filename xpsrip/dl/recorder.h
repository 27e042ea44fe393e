// The display-list recorder: a target that paints nothing and keeps every call as an element of a list, which DLReplay
// plays back into other targets any number of times.
//
// Elements are plain words in one array, so that recording is an append and a replay a linear walk. The objects that
// they name are held in a table beside it, which is all that has to be released in the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "xpsrip/dl/list_element.h"
#include "xpsrip/dl/renderer.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

enum class DLMergeResult {
  kNone = 23,       // Record the new mark as usual.
  kTrimmed = 24,    // The same; the last mark was dropped or cut where the new one covers it.
  kRecolor = 25,    // Set the pending colour, which repaints the last rectangle, and record nothing more.
  kRedundant = 26,  // The new rectangle would change nothing.
};

class DLRecorder final : public DLRenderer {
 public:
  static constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

  DLRecorder(DLContext& context, ColorFormat format, uint64_t limit, int32_t topRow, int32_t bandHeight);

  // A mark or change of paint answers kListFull, after being recorded, while the list is above its limit.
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
  DLStatus DLFillMask(Ref<DLMask> mask, int32_t x, int32_t y) override;
  DLStatus DLFillRect(const PixelBox& box) override;
  DLStatus DLFillTrapezoid(const DLTrapezoid& trapezoid) override;
  DLStatus DLFillSpan(int32_t y, int32_t x0, int32_t x1) override;
  DLStatus DLDrawImage(Ref<DLImage> image) override;
  DLStatus DLErase() override;
  DLStatus DLSetAlpha(uint8_t alpha) override;
  DLStatus DLSetSoftMask(DLSoftMaskList masks, uint8_t outside) override;
  DLStatus DLSetAlphaMode(DLAlphaMode mode) override;
  DLStatus DLSetBlendMode(DLBlendMode mode) override;
  // The group's box is not the caller's, but that of the marks recorded in it.
  DLRenderer* DLBeginGroup(const DLGroupParams& params) override;
  DLRenderer* DLEndGroup() override;
  DLStatus DLCopyOut(DLPixmap& pixmap) override;
  uint64_t DLGetInfo(DLInfoKind kind) override;
  DLStatus DLReserved(const DLAuxState& words) override;

  // Ends the innermost group by taking its begin out of the list, so that its marks go straight to its parent.
  void DissolveGroup();

  // Ask these before recording a mark that replaces what lies under it, with nothing but perhaps its colour still to
  // be set. They look for a last element that spans the band's height and that the new mark paints over.
  DLMergeResult DLBuildMergeRect(const PixelBox& box, bool colorPending);
  DLMergeResult DLBuildMergeTrapezoid(const DLTrapezoid& next);

  bool finished() const { return finished_; }
  DLElementReader Read() const { return {words_.span(), objects_.span()}; }

 private:
  static constexpr size_t kNowhere = std::numeric_limits<size_t>::max();

  DLStatus OnROPChanged() override;
  DLStatus OnPaintModeChanged() override;
  DLStatus OnAuxStateChanged() override;

  template <class Payload>
  DLStatus Append(DLOpcode opcode, const Payload& payload, size_t chargedBytes = sizeof(Payload));
  template <class Payload>
  DLStatus AppendHolding(Ref<RefCounted> object, DLOpcode opcode, Payload payload = {});
  uint32_t* AllocateElement(DLOpcode opcode, size_t payloadBytes, size_t chargedBytes);
  template <class Payload>
  Payload& PayloadAt(size_t element);
  DLOpcode OpcodeAt(size_t element) const;
  void DLBuildVoidElement(size_t element);
  void WidenGroups(const PixelBox& mark);
  void LeaveGroup();
  uint64_t totalBytes() const { return listBytes_ + imageRecordBytes_ + residentPlaneBytes_ + producedPlaneBytes_; }
  DLStatus Recorded(DLStatus status) const;

  PoolVector<uint32_t> words_;
  PoolVector<Ref<RefCounted>> objects_;

  // Elements, as indices into words_.
  size_t last_ = kNowhere;
  size_t beforeLast_ = kNowhere;
  size_t lastColor_ = kNowhere;
  size_t openGroup_ = kNowhere;

  const int32_t topRow_;
  const int32_t bottomRow_;
  int colorBytes_;
  bool rewriteColor_ = false;
  bool finished_ = false;
  std::optional<DLObjectTagElement> lastTag_;

  const uint64_t limit_;
  uint64_t listBytes_;
  size_t chunkRoom_;
  uint64_t imageRecordBytes_ = 0;
  uint64_t residentPlaneBytes_ = 0;
  uint64_t producedPlaneBytes_ = 0;
  uint64_t imageCount_ = 0;
};

// `limit` is in bytes, images included. The rows matter to the merge tests alone. Null without memory.
Ref<DLRecorder> DLBuildCreate(DLContext& context, ColorFormat format, uint64_t limit = DLRecorder::kNoLimit,
                              int32_t topRow = 0, int32_t bandHeight = 0);

}  // namespace inkcount
