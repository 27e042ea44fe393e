// One band of a page: its display list, or its pixels once the list has outgrown them.
//
// A band hears of the page's state only when a mark reaches it, and then only of what differs from what it has: that
// goes for clips and groups too. So the list of a band that nothing touches holds an erase and no more.
#pragma once

#include <cstdint>
#include <optional>

#include "xpsrip/dl/page/color_summary.h"
#include "xpsrip/dl/page/page_state.h"
#include "xpsrip/dl/pixmap_reach.h"
#include "xpsrip/dl/recorder.h"
#include "xpsrip/dl/renderer.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

// What a mark does to the pixels within its bounds, as far as the reach of a band cares.
enum class DLMarkCover : uint8_t {
  kPartly,  // It may leave some of them as they were, or mix its paint with them.
  kWhole,   // It replaces every one of them, whatever lay beneath.
  kSolid,   // It replaces them all with one opaque pixel.
  kErase,   // An erase after other marks.
};

// The pixels and tags of a band that was rendered early.
struct DLBandRaster {
  DLOwnedPixmap pixels;
  DLOwnedPixmap tags;
};

class DLBand {
 public:
  // `box` is the band's part of the page. A list of more than `limit` bytes is rendered.
  DLBand(DLContext& context, const PixelBox& box, uint64_t limit);

  const PixelBox& box() const { return box_; }
  // Around all marks since the erase.
  const PixelBox& marks() const { return marks_; }
  // The cells of those marks, while the band is neither translucent nor a raster.
  const DLReach& reach() const { return reach_; }
  // Null before the first mark and after an early render.
  const DLRecorder* list() const { return list_.get(); }
  const DLBandRaster* raster() const { return raster_.get(); }
  // The list begins with an erase that sets every pixel.
  bool erased() const { return erased_; }
  // The list needs a group renderer.
  bool translucent() const { return translucent_; }
  const DLColorSummary& colors() const { return colors_; }
  uint64_t GetInfo(DLInfoKind kind) const { return target_ ? target_->DLGetInfo(kind) : 0; }

  // Brings the band up to date and lets paint(DLRenderer&) draw a mark that shows within `bounds`.
  template <class Paint>
  DLStatus Draw(const DLPageState& state, const PixelBox& bounds, Paint paint,
                DLMarkCover cover = DLMarkCover::kPartly);
  DLStatus FillRect(const DLPageState& state, const PixelBox& bounds, const PixelBox& rect);
  DLStatus FillTrapezoid(const DLPageState& state, const PixelBox& bounds, const DLTrapezoid& trapezoid);
  DLStatus DrawImage(const DLPageState& state, const PixelBox& bounds, const Ref<DLImage>& image, bool hasAlpha);
  DLStatus Erase(const DLPageState& state);

  // Ends the page's innermost group, if that has reached this band.
  DLStatus EndGroup(const DLPageState& state);
  DLStatus Finish(const DLPageState& state);

 private:
  struct OpenGroup {
    PixelBox marksBefore;  // Of the enclosing group, when this one began.
    bool translucentBefore;
    DLCompositing compositingBefore;
  };

  DLStatus CatchUp(const DLPageState& state);
  DLStatus CatchUpOther(const DLPageState& state);
  DLStatus SetRop(const DLPageState& state);
  DLStatus CatchUpOverride(const DLPageState& state);
  DLStatus PrepareGroup(const DLPageState& state, int depth);
  DLStatus OpenGroups(const DLPageState& state);
  DLStatus PopClipsTo(const DLClip* clip);
  DLStatus SetClip(DLClip* clip);
  DLStatus SetCompositing(const DLPageState& state, int depth);
  DLStatus SetPaint(const DLPageState& state);
  DLStatus SetSpace(const Ref<DLColorSpace>& space);
  DLStatus SetTransform(const DLPageState& state, const Ref<RMData>& transform);
  void SummarizePaint(const DLPageState& state);
  bool CanDissolveGroup(const DLPageState& state) const;
  bool CanMerge(const DLPageState& state) const;
  void NoteTranslucent() { translucent_ = groupTranslucent_ = true; }
  void Reach(const PixelBox& mark, DLMarkCover cover);
  void RenderEarly();

  // Takes a full list for the success that it is; the band is rendered once the mark is complete.
  DLStatus Accept(DLStatus status) {
    if (status != DLStatus::kListFull) return status;
    full_ = true;
    return DLStatus::kOk;
  }

  DLContext* context_;
  PixelBox box_;
  uint64_t limit_;

  Ref<DLRecorder> list_;
  PoolPtr<DLBandRaster> raster_;
  Ref<DLRenderer> target_;  // The list, or the renderers of the raster.
  bool full_ = false;
  bool renderFailed_ = false;

  PixelBox marks_;
  DLReach reach_;
  bool erased_ = false;
  bool translucent_ = false;
  DLColorSummary colors_;

  // What the target has been told. An empty optional is a value that is not known.
  uint64_t revision_ = 0;
  bool paintKnown_ = false;
  std::optional<Ref<DLColorSpace>> space_ = Ref<DLColorSpace>();
  std::optional<Ref<RMData>> transform_;
  DLCompositing compositing_;

  PoolVector<OpenGroup> groups_;
  PixelBox groupMarks_;            // In the innermost group, or on the page itself.
  bool groupTranslucent_ = false;  // Not all of those are opaque.
};

template <class Paint>
DLStatus DLBand::Draw(const DLPageState& state, const PixelBox& bounds, Paint paint, DLMarkCover cover) {
  if (revision_ != state.revision) RETURN_IF_FAILED(CatchUp(state));
  const PixelBox mark = bounds.Intersect(box_);
  marks_ = marks_.Union(mark);
  if (!translucent_ && !raster_) Reach(mark, cover);  // Only a plain list has a reach.
  groupMarks_ = groupMarks_.Union(mark);
  RETURN_IF_FAILED(Accept(paint(*target_)));
  if (full_ && !renderFailed_) RenderEarly();
  return DLStatus::kOk;
}

inline void DLBand::Reach(const PixelBox& mark, DLMarkCover cover) {
  switch (cover) {
    case DLMarkCover::kPartly: return reach_.Add(mark);
    case DLMarkCover::kWhole: return reach_.AddCover(mark);
    case DLMarkCover::kSolid: return reach_.AddFill(mark);
    case DLMarkCover::kErase: return reach_.AddErase(mark);
  }
}

}  // namespace inkcount
