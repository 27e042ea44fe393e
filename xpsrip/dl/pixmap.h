// Pixel maps: a device rectangle, a pixel format and the planes that hold the pixels.
//
// DLPixmap only describes memory and is copied freely. DLOwnedPixmap is a DLPixmap that also frees the planes it
// allocated or adopted. Planes of 1, 2 and 4 bits are rows of 32-bit words, leftmost pixel in the top bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "xpsrip/base/box.h"
#include "xpsrip/base/color_format.h"
#include "xpsrip/dl/status.h"
#include "xpsrip/pm/buffer.h"
#include "xpsrip/pm/pool.h"

namespace inkcount {

struct DLContext;
class DLReach;
struct DLPixmapPlane;

// The bits of a row's words. So many pixels are whole words at every depth.
inline constexpr int32_t kDLWordBits = 32;

// The box widened to multiples of kDLWordBits columns.
constexpr PixelBox DLWholeWords(const PixelBox& box) {
  return {box.x0 & -kDLWordBits, box.y0, box.x1 | (kDLWordBits - 1), box.y1};
}

enum class DLPlaneId : uint8_t {
  kGray = 0,
  kBlack = 1,
  kRed = 2,
  kGreen = 3,
  kBlue = 4,
  kCyan = 5,
  kMagenta = 6,
  kYellow = 7,
  kTags = 8,
  kRgb = 9,  // Blue, green, red (and a pad byte) in bands and their images; red, green, blue in a blend space.
  kCmy = 11,
  kAdditive4 = 12,
  kCmyk = 13,
  kInterleaved5 = 16,
  kInterleaved6 = 17,
  kInterleaved7 = 18,
  kInterleaved8 = 19,
  kMask = 20,  // One bit a pixel.
  kGroupGray = 22,
  kGroupRgb = 23,
  kGroupCmy = 24,
  kGroupCmyk = 25,
  kGroupGray16 = 26,
  kGroupRgb16 = 27,
  kRgb16 = 28,
  kAlpha = 29,
  kSoftMask = 30,
  kShape = 31,
};

// True for the planes of one coverage byte a pixel: alpha, soft mask and shape.
constexpr bool DLIsCoveragePlane(DLPlaneId id) { return id >= DLPlaneId::kAlpha; }

// Writes the plane's size() bytes into the buffer.
using DLPlaneProducer = DLStatus (*)(DLContext& context, const DLPixmapPlane& plane, uint8_t* buffer);

struct DLPixmapPlane {
  int32_t width = 0;  // In samples; the planes of an image may be smaller than its rectangle.
  int32_t height = 0;
  int32_t rowBytes = 0;
  DLPlaneId id = DLPlaneId::kGray;
  uint8_t* data = nullptr;
  DLPlaneProducer producer = nullptr;  // When set, the data come from here (see DLProducePlane).
  void* producerArgument = nullptr;

  size_t size() const { return static_cast<size_t>(rowBytes) * static_cast<size_t>(height); }
  uint8_t* row(int32_t index) const { return data + ptrdiff_t{index} * rowBytes; }
  // For planes whose rows are whole words.
  uint32_t* wordRow(int32_t index) const { return reinterpret_cast<uint32_t*>(row(index)); }
};

struct DLPixmap {
  static constexpr int kMaxPlanes = 6;  // Four colorants, a mask and alpha.

  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  ColorFormat colorFormat = ColorFormat::kK1;
  int planeCount = 0;
  std::array<DLPixmapPlane, kMaxPlanes> plane;

  PixelBox box() const { return PixelBox::FromSize(x, y, width, height); }
  std::span<DLPixmapPlane> planes() { return {plane.data(), static_cast<size_t>(planeCount)}; }
  std::span<const DLPixmapPlane> planes() const { return {plane.data(), static_cast<size_t>(planeCount)}; }

  // Places the map on the box, which must not be empty.
  void SetBox(const PixelBox& pixels);
  // Appends a plane whose data stay the caller's. There must be room for it.
  DLPixmapPlane& AddPlane(const DLPixmapPlane& borrowed) { return plane[planeCount++] = borrowed; }
  // The first plane with that id, or null.
  const DLPixmapPlane* FindPlane(DLPlaneId id) const;
};

enum class DLPlaneFill { kUninitialized, kZero };

class DLOwnedPixmap : public DLPixmap {
 public:
  DLOwnedPixmap() = default;
  // Takes the description only: its planes stay borrowed until they are allocated or adopted.
  explicit DLOwnedPixmap(const DLPixmap& description) : DLPixmap(description) {}

  // Gives fresh memory to every plane that has neither data nor a producer.
  DLStatus Allocate(PMPool& pool, DLPlaneFill fill = DLPlaneFill::kUninitialized);
  // Makes the buffer the data of a plane, freeing what the plane owned before.
  void Adopt(int index, PoolBuffer<uint8_t> buffer);
  // Closes the gap; later planes move down.
  void RemovePlane(int index);

 private:
  std::array<PoolBuffer<uint8_t>, kMaxPlanes> storage_;
};

// The bits that one pixel takes in each plane of the format.
constexpr int DLSampleBits(ColorFormat format) {
  return IsInterleaved(format) ? BitsPerPixel(format) : BitsPerComponent(format);
}

// The bytes of one colour whose components follow one another without padding.
constexpr int DLColorBytes(ColorFormat format) { return ComponentCount(format) * BytesPerComponent(format); }

// Both have the same colorants, at whatever depth and in whatever layout.
constexpr bool DLSameColorModel(ColorFormat a, ColorFormat b) {
  return ComponentCount(a) == ComponentCount(b) && IsAdditive(a) == IsAdditive(b);
}

// The same colorants and layout at 8 bits, three interleaved ones padded to a word: the form in which a band of the
// format takes image samples and pattern cells.
constexpr ColorFormat DLContoneFormat(ColorFormat format) {
  ColorFormatFields fields = FieldsOf(format);
  fields.bitsPerComponent = 8;
  fields.bitsPerPixel = fields.interleaved ? 8 * fields.components : 8;
  if (fields.bitsPerPixel == 24) fields.bitsPerPixel = kDLWordBits;
  return MakeColorFormat(fields);
}

// The value of every component, and of every byte of a plane, where nothing is printed.
constexpr uint8_t DLPaperValue(ColorFormat format) { return IsAdditive(format) ? 0xFF : 0; }

// Bytes in a row padded to whole 32-bit words; saturates, so that an absurd width fails at the allocation.
int32_t DLRowBytes(ColorFormat format, int32_t width);

// One id for each plane of the format; empty when the format has no such list.
std::span<const DLPlaneId> DLPlaneIdsForFormat(ColorFormat format);

// Describes the planes of the map's format as its only planes. `data` is empty or has one entry for each plane.
DLStatus DLPixmapInitPlanes(DLPixmap& pixmap, int32_t width, int32_t height, int32_t rowBytes,
                            std::span<uint8_t* const> data = {});

// A plane of one bit a pixel with padded rows.
DLPixmapPlane DLBitPlane(DLPlaneId id, int32_t width, int32_t height, uint8_t* data = nullptr);

// A raster over the box as band renderers paint it: padded rows, not cleared. Serves the tag format too.
DLStatus DLRasterCreate(ColorFormat format, const PixelBox& box, PMPool& pool, DLOwnedPixmap& raster);

// The two unpadded planes of a transparency group, interleaved colour and alpha, described but without data.
DLStatus DLGroupPixmapDescribe(ColorFormat spaceFormat, const PixelBox& box, DLPixmap& pixmap);
// The same with memory, not cleared.
DLStatus DLGroupPixmapCreate(ColorFormat spaceFormat, const PixelBox& box, PMPool& pool, DLOwnedPixmap& pixmap);

// One unpadded alpha plane of zeros, at (0, 0).
DLStatus DLAlphaPixmapCreate(int32_t width, int32_t height, PMPool& pool, DLOwnedPixmap& pixmap);

// The part of a map of unscaled planes that lies in `box`, which is inside the map and, where a plane has fewer than 8
// bits a pixel, begins on a word of it. The planes are shared.
DLPixmap DLPixmapWindow(const DLPixmap& pixmap, const PixelBox& box);

// Sets the words that hold `box` in the format, from the plane's first on. Longer rows are a window on a wider raster,
// whose other columns are left alone.
void DLFloodPlane(const DLPixmapPlane& plane, ColorFormat format, const PixelBox& box, uint8_t value);
// Makes every pixel white, or every tag 0.
void DLClearToPaper(const DLPixmap& pixmap);
// The same where the reach says that an erase must set, for a map whose left edge is a multiple of 32.
void DLClearToPaper(const DLPixmap& pixmap, const DLReach& reach);

// Makes a copy of a plane readable: a producer is run into `storage`, which then holds the plane's data.
DLStatus DLProducePlane(DLContext& context, DLPixmapPlane& plane, PoolBuffer<uint8_t>& storage);
// The same for a plane that is about to be painted, where any failure of the producer is kProducerFailed.
DLStatus DLProduceImagePlane(DLContext& context, DLPixmapPlane& plane, PoolBuffer<uint8_t>& storage);

// A tile whose every vertical repeat lies `phase` pixels further along.
struct DLTileGeometry {
  int32_t width = 0;
  int32_t height = 0;
  int32_t phase = 0;
};

enum class DLTileAlignment { kTooLarge = -1, kUnchanged = 0, kRepeated = 1 };

// Repeats a tile until its width and phase are whole words; the phase comes back measured the other way round, as
// width minus shift. `pixelsPerWord` is a power of two. A tile that is too large stays as it was.
DLTileAlignment DLPatternTileAlign(int32_t pixelsPerWord, DLTileGeometry& tile);

}  // namespace inkcount
