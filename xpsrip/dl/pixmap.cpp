#include "xpsrip/dl/pixmap.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/context.h"
#include "xpsrip/dl/pixmap_reach.h"

namespace inkcount {
namespace {

constexpr int32_t kMaxRowBytes = std::numeric_limits<int32_t>::max() & ~3;

// The doublings that make a value a multiple of a power of two.
int DoublingsToAlign(int32_t value, int32_t multiple) {
  int doublings = 0;
  for (int32_t low = multiple - 1; value & low; low >>= 1) ++doublings;
  return doublings;
}

DLPlaneId GroupColorPlaneId(ColorFormat format) {
  const bool additive = IsAdditive(format);
  switch (ComponentCount(format)) {
    case 1: return additive ? DLPlaneId::kGray : DLPlaneId::kBlack;
    case 3:
      if (!additive) return DLPlaneId::kCmy;
      return BitsPerComponent(format) == 16 ? DLPlaneId::kRgb16 : DLPlaneId::kRgb;
    default: return additive ? DLPlaneId::kAdditive4 : DLPlaneId::kCmyk;
  }
}

}  // namespace

void DLPixmap::SetBox(const PixelBox& pixels) {
  x = pixels.x0;
  y = pixels.y0;
  width = pixels.width();
  height = pixels.height();
}

const DLPixmapPlane* DLPixmap::FindPlane(DLPlaneId id) const {
  for (const DLPixmapPlane& candidate : planes()) {
    if (candidate.id == id) return &candidate;
  }
  return nullptr;
}

DLStatus DLOwnedPixmap::Allocate(PMPool& pool, DLPlaneFill fill) {
  for (int i = 0; i < planeCount; ++i) {
    if (plane[i].data || plane[i].producer) continue;
    const size_t size =
        plane[i].rowBytes < kMaxRowBytes ? SizeProduct(plane[i].rowBytes, plane[i].height) : kSizeOverflow;
    PoolBuffer<uint8_t> buffer;
    if (!(fill == DLPlaneFill::kZero ? buffer.AllocateZeroed(pool, size) : buffer.Allocate(pool, size))) {
      return DLStatus::kOutOfMemory;
    }
    Adopt(i, std::move(buffer));
  }
  return DLStatus::kOk;
}

void DLOwnedPixmap::Adopt(int index, PoolBuffer<uint8_t> buffer) {
  plane[index].data = buffer.data();
  plane[index].producer = nullptr;
  storage_[index] = std::move(buffer);
}

void DLOwnedPixmap::RemovePlane(int index) {
  for (int i = index; i + 1 < planeCount; ++i) {
    plane[i] = plane[i + 1];
    storage_[i] = std::move(storage_[i + 1]);
  }
  storage_[--planeCount].reset();
}

int32_t DLRowBytes(ColorFormat format, int32_t width) {
  const int64_t words = CeilDiv(int64_t{DLSampleBits(format)} * std::max(width, 0), kDLWordBits);
  return static_cast<int32_t>(std::min<int64_t>(words * sizeof(uint32_t), kMaxRowBytes));
}

std::span<const DLPlaneId> DLPlaneIdsForFormat(ColorFormat format) {
  using enum DLPlaneId;
  static constexpr DLPlaneId kLight[] = {kRed, kGreen, kBlue, kGray};
  static constexpr DLPlaneId kInk[] = {kCyan, kMagenta, kYellow, kBlack};
  static constexpr DLPlaneId kInterleavedLight[] = {kRgb,          kAdditive4,    kInterleaved5,
                                                    kInterleaved6, kInterleaved7, kInterleaved8};
  static constexpr DLPlaneId kInterleavedInk[] = {kCmy, kCmyk};

  if (format == ColorFormat::kNone) return {};
  const size_t components = ComponentCount(format);
  if (IsInterleaved(format)) {
    const auto ids = IsAdditive(format) ? std::span<const DLPlaneId>(kInterleavedLight) : kInterleavedInk;
    return components >= 3 && components - 3 < ids.size() ? ids.subspan(components - 3, 1) : ids.first(0);
  }
  const std::span<const DLPlaneId> ids = IsAdditive(format) ? kLight : kInk;
  if (components == 1) return ids.last(1);
  return ids.first(components == 3 || components == 4 ? components : 0);
}

DLStatus DLPixmapInitPlanes(DLPixmap& pixmap, int32_t width, int32_t height, int32_t rowBytes,
                            std::span<uint8_t* const> data) {
  const std::span<const DLPlaneId> ids = DLPlaneIdsForFormat(pixmap.colorFormat);
  if (ids.empty() || (!data.empty() && data.size() < ids.size())) return DLStatus::kBadArgument;
  pixmap.planeCount = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    pixmap.AddPlane({width, height, rowBytes, ids[i], data.empty() ? nullptr : data[i]});
  }
  return DLStatus::kOk;
}

DLPixmapPlane DLBitPlane(DLPlaneId id, int32_t width, int32_t height, uint8_t* data) {
  return {width, height, DLRowBytes(ColorFormat::kK1, width), id, data};
}

DLStatus DLRasterCreate(ColorFormat format, const PixelBox& box, PMPool& pool, DLOwnedPixmap& raster) {
  if (box.empty()) return DLStatus::kBadArgument;
  raster = {};
  raster.SetBox(box);
  raster.colorFormat = format;
  const int32_t rowBytes = DLRowBytes(format, raster.width);
  if (format == ColorFormat::kTags) {
    raster.AddPlane({raster.width, raster.height, rowBytes, DLPlaneId::kTags});
  } else {
    RETURN_IF_FAILED(DLPixmapInitPlanes(raster, raster.width, raster.height, rowBytes));
  }
  return raster.Allocate(pool);
}

DLStatus DLGroupPixmapDescribe(ColorFormat spaceFormat, const PixelBox& box, DLPixmap& pixmap) {
  if (box.empty()) return DLStatus::kBadArgument;
  const int64_t rowBytes = int64_t{DLColorBytes(spaceFormat)} * box.width();
  if (rowBytes >= kMaxRowBytes) return DLStatus::kOutOfMemory;
  pixmap = {};
  pixmap.SetBox(box);
  pixmap.colorFormat = spaceFormat;
  pixmap.AddPlane({pixmap.width, pixmap.height, static_cast<int32_t>(rowBytes), GroupColorPlaneId(spaceFormat)});
  pixmap.AddPlane({pixmap.width, pixmap.height, pixmap.width, DLPlaneId::kAlpha});
  return DLStatus::kOk;
}

DLStatus DLGroupPixmapCreate(ColorFormat spaceFormat, const PixelBox& box, PMPool& pool, DLOwnedPixmap& pixmap) {
  pixmap = {};
  RETURN_IF_FAILED(DLGroupPixmapDescribe(spaceFormat, box, pixmap));
  return pixmap.Allocate(pool);
}

DLStatus DLAlphaPixmapCreate(int32_t width, int32_t height, PMPool& pool, DLOwnedPixmap& pixmap) {
  if (width < 1 || height < 1) return DLStatus::kBadArgument;
  pixmap = {};
  pixmap.SetBox(PixelBox::FromSize(0, 0, width, height));
  pixmap.colorFormat = ColorFormat::kGray8;
  pixmap.AddPlane({width, height, width, DLPlaneId::kAlpha});
  return pixmap.Allocate(pool, DLPlaneFill::kZero);
}

DLPixmap DLPixmapWindow(const DLPixmap& pixmap, const PixelBox& box) {
  DLPixmap window = pixmap;
  window.SetBox(box);
  for (DLPixmapPlane& plane : window.planes()) {
    const int bits = plane.id == DLPlaneId::kMask   ? 1
                     : plane.id == DLPlaneId::kTags ? 2
                     : DLIsCoveragePlane(plane.id)  ? 8
                                                    : DLSampleBits(pixmap.colorFormat);
    plane.data = plane.row(box.y0 - pixmap.y) + (ptrdiff_t{box.x0} - pixmap.x) * bits / 8;
    plane.width = window.width;
    plane.height = window.height;
  }
  return window;
}

void DLFloodPlane(const DLPixmapPlane& plane, ColorFormat format, const PixelBox& box, uint8_t value) {
  if (box.empty()) return;
  const int32_t rowBytes = DLRowBytes(format, box.width()), rows = box.height();
  if (plane.rowBytes == rowBytes) {
    std::memset(plane.data, value, SizeProduct(rowBytes, rows));
    return;
  }
  // Held apart from the plane and the box, which the stores could change for all that the compiler knows. Such rows
  // are often short, the cells of a reach.
  uint8_t* row = plane.data;
  const ptrdiff_t stride = plane.rowBytes;
  for (int32_t y = 0; y < rows; ++y, row += stride) std::memset(row, value, rowBytes);
}

void DLClearToPaper(const DLPixmap& pixmap) {
  for (const DLPixmapPlane& plane : pixmap.planes()) {
    DLFloodPlane(plane, pixmap.colorFormat, pixmap.box(), DLPaperValue(pixmap.colorFormat));
  }
}

void DLClearToPaper(const DLPixmap& pixmap, const DLReach& reach) {
  reach.ForEachErased(pixmap.box(), [&](const PixelBox& box) { DLClearToPaper(DLPixmapWindow(pixmap, box)); });
}

DLStatus DLProducePlane(DLContext& context, DLPixmapPlane& plane, PoolBuffer<uint8_t>& storage) {
  if (!plane.producer) return DLStatus::kOk;
  if (!storage.Allocate(context.pool, SizeProduct(plane.rowBytes, plane.height))) return DLStatus::kOutOfMemory;
  RETURN_IF_FAILED(plane.producer(context, plane, storage.data()));
  plane.data = storage.data();
  plane.producer = nullptr;
  plane.producerArgument = nullptr;
  return DLStatus::kOk;
}

DLStatus DLProduceImagePlane(DLContext& context, DLPixmapPlane& plane, PoolBuffer<uint8_t>& storage) {
  storage.reset();
  const DLStatus status = DLProducePlane(context, plane, storage);
  return Failed(status) && storage ? DLStatus::kProducerFailed : status;
}

DLTileAlignment DLPatternTileAlign(int32_t pixelsPerWord, DLTileGeometry& tile) {
  const int across = DoublingsToAlign(tile.width, pixelsPerWord);
  const int forPhase = DoublingsToAlign(tile.phase, pixelsPerWord);

  // Repeating downwards accumulates the phase until whole tile widths can make up the rest.
  const int down = std::max(forPhase - across, 0);
  const int64_t height = int64_t{tile.height} << down;
  int64_t shift = int64_t{tile.phase} * (1 << down);
  if (shift < 0) shift += tile.width;
  while (shift & (pixelsPerWord - 1)) shift += tile.width;

  const int64_t width = int64_t{tile.width} << across;
  const int64_t phase = shift != 0 ? width - shift : 0;
  for (const int64_t value : {width, height, shift, phase}) {
    if (!std::in_range<int32_t>(value)) return DLTileAlignment::kTooLarge;
  }
  tile = {static_cast<int32_t>(width), static_cast<int32_t>(height), static_cast<int32_t>(phase)};
  return across || forPhase ? DLTileAlignment::kRepeated : DLTileAlignment::kUnchanged;
}

}  // namespace inkcount
