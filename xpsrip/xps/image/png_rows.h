// The image data of a PNG inflated in one go, and unfiltered row by row as the rows are wanted.
//
// zlib inflates a row at a time, and the library then copies the row twice and undoes its filter a byte at a time.
// libdeflate, which inflates two to three times as fast, can only do it whole, so this serves the common images that
// are small enough for that: not interlaced, a byte a sample. The filters are undone here, a pixel at a time, and only
// for the rows that are read and those that they are built on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpsrip/base/bytes.h"
#include "xpsrip/pm/buffer.h"

namespace inkcount {

// PNG's filter types.
enum class XPSPNGFilter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

// Undoes `filter` on `row`, in place. `above` is the row before it unfiltered, all zeros for the first row; neither
// overlaps the other. A pixel has 1 to 8 bytes, and the row is a whole number of pixels.
void XPSPNGUnfilter(XPSPNGFilter filter, uint8_t* row, const uint8_t* above, size_t bytes, size_t pixelBytes);

class XPSPNGRows {
 public:
  // The most bytes of inflated image data, filter bytes included, that a decoder holds at once.
  static constexpr size_t kMaxBytes = 4 << 20;

  // Rows of `rowBytes` bytes of pixels of `pixelBytes` bytes, each stored after its filter byte.
  XPSPNGRows(size_t rowBytes, uint32_t height, size_t pixelBytes)
      : rowBytes_(rowBytes), height_(height), pixelBytes_(pixelBytes) {}
  XPSPNGRows(const XPSPNGRows&) = delete;
  XPSPNGRows& operator=(const XPSPNGRows&) = delete;

  size_t dataBytes() const { return SizeProduct(height_, rowBytes_ + 1); }

  // `stream` is the zlib stream of all the image's data. False unless it is sound as zlib would read it (its checksum
  // aside, which the library is told to ignore), fills the rows exactly and leaves no byte over, and every row names a
  // known filter: anything else is left to the library, which knows what to say.
  [[nodiscard]] bool Inflate(PMPool& pool, Bytes stream);

  // Row `y`, unfiltered. Rows are asked for from the top down, with rows passed over between them.
  const uint8_t* Row(uint32_t y);

 private:
  uint8_t* stored(uint32_t y) const { return data_.data() + y * (rowBytes_ + 1); }
  XPSPNGFilter filterOf(uint32_t y) const { return static_cast<XPSPNGFilter>(*stored(y)); }

  const size_t rowBytes_;
  const uint32_t height_;
  const size_t pixelBytes_;
  PoolBuffer<uint8_t> data_;
  PoolBuffer<uint8_t> zeros_;  // the row above the first
  int64_t unfiltered_ = -1;    // the last row whose filter has been undone; none above it is undone later
};

}  // namespace inkcount
