// Turns the bands of a page into the pixels and tags that the host asks for.
//
// A band is rendered straight into the caller's planes, and only within the rectangle asked for. Its list is kept, so
// nothing of a band stays in memory once the host has it, and asking again simply renders it again.
#pragma once

#include <cstdint>

#include "xpsrip/dl/color_space.h"
#include "xpsrip/dl/context.h"
#include "xpsrip/dl/page/band.h"
#include "xpsrip/dl/pixmap.h"
#include "xpsrip/dl/pixmap_convert.h"
#include "xpsrip/pm/buffer.h"

namespace inkcount {

class DLBandOutput {
 public:
  DLBandOutput(DLContext& context, ColorFormat pageFormat, Ref<DLColorSpace> deviceSpace, Ref<DLColorSpace> blendSpace);

  const Ref<DLColorSpace>& deviceSpace() const { return deviceSpace_; }
  const Ref<DLColorSpace>& blendSpace() const { return blendSpace_; }

  // Composited pixels are converted through the last transform that the page saw for their object class.
  void NoteTransform(const Ref<RMData>& transform);
  void NoteScreens(const DLScreenSet& screens) { screens_ = screens; }
  // To be called when a band changes after it was asked for.
  void ForgetComposite() { compositedBand_ = nullptr; }

  // Fills `part`, which lies within the band's rows: in the page's format, as tags, or black expanded to RGB. A part
  // whose last plane is a tag plane gets the tags too, and its pixels only where the tags are not 0: elsewhere they may
  // be left as they were.
  DLStatus Deliver(const DLBand& band, const DLPixmap& part);
  // The same for a part in the page's format with its tags, for a reader that is told in `cells` which cells of it
  // were written and which hold the pixel and tag of another (see DLReach::Spared). Nothing else is written.
  DLStatus DeliverCells(const DLBand& band, const DLPixmap& part, DLReach& cells);

 private:
  // Only the cells of the reach are written when it is given.
  DLStatus DeliverWithTags(const DLBand& band, const DLPixmap& part, const DLReach* spared = nullptr);
  // Plays the list once into a band renderer of the pixels and one of the tags.
  DLStatus Replay(const DLBand& band, const DLPixmap& part, Ref<DLRenderer> pixels, Ref<DLRenderer> tags);
  DLStatus DeliverPixels(const DLBand& band, const DLPixmap& part);
  DLStatus DeliverTags(const DLBand& band, const DLPixmap& part);
  DLStatus DeliverExpanded(const DLBand& band, const DLPixmap& part);
  DLStatus Composite(const DLBand& band, const PixelBox& needed);
  DLStatus BackComposite(const PixelBox& box);
  DLStatus ReplayComposite(const DLBand& band);
  DLStatus ConvertComposite(const DLPixmap& part);
  DLStatus ReplayTags(const DLBand& band, const DLPixmap& tags);
  DLStatus Back(DLPixmapPlane& plane, PoolBuffer<uint8_t>& storage);

  DLContext& context_;
  const ColorFormat pageFormat_;
  const Ref<DLColorSpace> deviceSpace_;
  const Ref<DLColorSpace> blendSpace_;
  DLClassTransforms classTransforms_;
  Ref<RMData> bestTransform_;
  DLScreenSet screens_;

  // The band composited last. Its tags depend on its alpha and its colours on its tags, so the two requests that the
  // host makes for a band share one rendering. The buffers serve band after band.
  const DLBand* compositedBand_ = nullptr;
  DLPixmap composite_;
  DLPixmap compositeTags_;
  PoolBuffer<uint8_t> colorStorage_;
  PoolBuffer<uint8_t> alphaStorage_;
  PoolBuffer<uint8_t> tagStorage_;
  PoolBuffer<uint8_t> inkStorage_;
};

}  // namespace inkcount
