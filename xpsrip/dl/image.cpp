#include "xpsrip/dl/image.h"

#include <utility>

namespace inkcount {
namespace {

// The samples of a plane along one of its own axes.
struct SampleAxis {
  int32_t count;
  ptrdiff_t stride;
};

// Lays an axis over `period` destination pixels, and adds the place of the sample under `pixel` to the offset.
DLAxisStepper WalkAxis(SampleAxis axis, bool reversed, int32_t period, int32_t pixel, ptrdiff_t& offset) {
  const int64_t scaled = int64_t{pixel} * axis.count;
  const int64_t sample = scaled / period;
  offset += axis.stride * (reversed ? axis.count - 1 - sample : sample);
  return {reversed ? -axis.stride : axis.stride, static_cast<int32_t>(period - scaled % period), period, axis.count};
}

}  // namespace

Ref<DLImage> DLImageFromPixmap(DLOwnedPixmap pixmap, int32_t x, int32_t y, PMPool& pool) {
  pixmap.x = std::max(x, 0);
  pixmap.y = std::max(y, 0);
  return MakeRef<DLImage>(pool, std::move(pixmap));
}

Ref<DLImage> DLImageView(Ref<DLImage> image, PMPool& pool) {
  const DLPixmap& description = image->pixmap;
  Ref<DLImage> view = MakeRef<DLImage>(pool, DLOwnedPixmap(description));
  if (!view) return nullptr;
  view->quarterTurns = image->quarterTurns;
  view->neutral = image->neutral;
  view->direct = image->direct;
  view->readyTags = image->readyTags;
  view->backing = std::move(image);
  return view;
}

DLImageSteps DLImageStepSetup(const DLImage& image, const DLPixmapPlane& plane, int32_t dx, int32_t dy) {
  const bool isMask = plane.id == DLPlaneId::kMask;
  const bool unitSamples = isMask || DLIsCoveragePlane(plane.id);
  const SampleAxis columns{plane.width, unitSamples ? 1 : DLSampleBits(image.pixmap.colorFormat) / 8};
  const SampleAxis rows{plane.height, ptrdiff_t{plane.rowBytes} * (isMask ? 8 : 1)};
  const int turns = isMask ? 0 : image.quarterTurns & 3;

  DLImageSteps steps;
  steps.x = WalkAxis(turns & 1 ? rows : columns, turns >= 2, image.pixmap.width, dx, steps.offset);
  steps.y = WalkAxis(turns & 1 ? columns : rows, turns == 1 || turns == 2, image.pixmap.height, dy, steps.offset);
  return steps;
}

const Ref<DLImage>* DLMaskListFind(DLSoftMaskList masks, int32_t bandIndex, int32_t bandHeight) {
  if (masks.size() == 1) return &masks.front();
  const int64_t top = int64_t{bandIndex} * bandHeight;
  for (const Ref<DLImage>& piece : masks) {
    if (!piece) continue;
    // The first piece may begin in the middle of its band; every later one begins at the top.
    const DLPixmap& map = piece->pixmap;
    if (&piece == &masks.front() ? int64_t{map.y} + map.height == top + bandHeight : map.y == top) return &piece;
  }
  return nullptr;
}

}  // namespace inkcount
