// The pixels of a page on their way from a source to the counter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "inkcount/inkcount.h"
#include "xpsrip/dl/pixmap_reach.h"

namespace inkcount {

enum class PixelTag : uint8_t {
  kImage = INKCOUNT_TAG_IMAGE,
  kText = INKCOUNT_TAG_TEXT,
  kGraphics = INKCOUNT_TAG_GRAPHICS,
  kNone = INKCOUNT_TAG_NONE,
};

// Rows of pixels of four bytes: blue, green, red and a PixelTag.
struct BitmapDesc {
  static constexpr int kBitsPerPixel = 32;
  static constexpr int kBytesPerPixel = kBitsPerPixel / 8;

  int32_t width = 0;
  int32_t height = 0;
  size_t rowBytes = 0;
  const uint8_t* pixels = nullptr;
  int32_t bitsPerPixel = kBitsPerPixel;
  bool bottomUp = false;

  // When set, the tags come from this plane and not from the fourth bytes: two bits a pixel, the PixelTag plus one, the
  // leftmost pixel at the top of each word. Merging them in first would cost a pass over every pixel of the page.
  const uint32_t* tagPlane = nullptr;
  size_t tagRowWords = 0;

  // The rectangle of `columns` by `rows` pixels from (x, y) on, which lies within. Where the tags come from a plane, x
  // is a multiple of its 16 tags a word.
  BitmapDesc Window(int32_t x, int32_t y, int32_t columns, int32_t rows) const {
    BitmapDesc window = *this;
    window.width = columns;
    window.height = rows;
    window.pixels = pixels + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * kBytesPerPixel;
    if (tagPlane) window.tagPlane = tagPlane + static_cast<size_t>(y) * tagRowWords + static_cast<size_t>(x) / 16;
    return window;
  }
};

class CellSink;

class RasterSink {
 public:
  virtual void BeginPage(int32_t width, int32_t height) = 0;

  // A rectangle of the page with its top left corner at (x, y). What is never delivered is white.
  virtual void Take(int32_t x, int32_t y, const BitmapDesc& pixels) = 0;

  // Null for a sink that is given whole rectangles alone.
  virtual CellSink* AsCellSink() { return nullptr; }

 protected:
  ~RasterSink() = default;
};

// A sink that reads only the cells that were written, and so spares the memory of rectangles that one fill covers.
class CellSink : public RasterSink {
 public:
  CellSink* AsCellSink() final { return this; }

  // A rectangle of an XPS page with its tags in a plane, and its cells in page coordinates: only those that
  // ForEachBox gives were written; each pixel of the others equals one that was (see DLReach::Spared).
  virtual void TakeCells(int32_t x, int32_t y, const BitmapDesc& pixels, const DLReach& cells) = 0;

 protected:
  ~CellSink() = default;
};

}  // namespace inkcount
