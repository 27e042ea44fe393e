// The pixels of a page on their way from a source to the counter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "inkcount/inkcount.h"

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
};

class RasterSink {
 public:
  virtual void BeginPage(int32_t width, int32_t height) = 0;

  // A rectangle of the page with its top left corner at (x, y). What is never delivered is white.
  virtual void Take(int32_t x, int32_t y, const BitmapDesc& pixels) = 0;

 protected:
  ~RasterSink() = default;
};

}  // namespace inkcount
