// The rows of an image as a band sees them: scaled, turned, cut to a run of columns and brought to the band's depth.
// An enlarged image repeats its rows, so each class makes a row only when it differs from the one before.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpsrip/dl/band/bit_row.h"
#include "xpsrip/dl/band/halftoner.h"
#include "xpsrip/dl/image.h"

namespace inkcount {

// The part of an image that is painted: its box on the device, and the same columns in the band.
struct DLImageWindow {
  const DLImage& image;
  PixelBox area;
  DLRun run;

  int32_t skippedColumns() const { return area.x0 - image.pixmap.x; }
  int32_t skippedRows() const { return area.y0 - image.pixmap.y; }
};

// The image's 1-bit mask plane, which is scaled by pixel centres and never turned.
class DLImageMaskRows {
 public:
  // `plane` is null for an image without one. `bits` is a band row of 1-bit pixels.
  DLImageMaskRows(const DLImageWindow& window, const DLPixmapPlane* plane, uint32_t* bits)
      : window_(window), plane_(plane), bits_(bits) {}

  const DLImageWindow& window() const { return window_; }
  bool present() const { return plane_ != nullptr; }

  // The mask on device row y; a row without words when there is no mask.
  DLBitRow Row(int32_t y, bool inverted);

 private:
  const DLImageWindow& window_;
  const DLPixmapPlane* plane_;
  uint32_t* bits_;
  int32_t madeRow_ = -1;
  bool madeInverted_ = false;
};

// One plane of samples, from the window's top row down. Samples are scaled by rounding their position down.
class DLImageSampleRows {
 public:
  // Working memory, each as long as a band row.
  struct Buffers {
    uint32_t* words;
    uint32_t* bits;
    uint8_t* values;
    int32_t* offsets;  // of each pixel's sample, or, for runs, how many pixels show each sample
  };

  // False for samples that a band of that depth cannot take. Packed samples of 1, 2 or 4 bits are not turned, and those
  // of 2 or 4 bits must have the band's depth and the image's width. RGB samples of three bytes go only into pixels of
  // 32 bits.
  static bool CanRead(const DLImage& image, const DLPixmapPlane& plane, int bandBits);

  DLImageSampleRows(const DLImageWindow& window, const DLPixmapPlane& plane, const DLHalftoner& halftoner,
                    const Buffers& buffers);

  bool oneBit() const { return sampleBits_ == 1; }

  // How the bytes of a sample of 8-bit components make a pixel of 32 bits: one gray byte; red, green and blue, which
  // the pixel holds the other way round; or the pixel as it is, from a plane of them.
  enum class Layout { kGray, kPackedRgb, kPaddedRgb };

  // Either is called once for each row, as oneBit() says. The words start at the run's first. A band of 32-bit pixels
  // may offer the run's place in its row as `into`, where a row that has to be gathered is then gathered.
  DLBitRow NextBits();
  const uint32_t* NextWords(int32_t y, uint32_t* into = nullptr);

 private:
  const uint32_t* MakePixels(uint32_t* into);
  template <Layout Samples>
  const uint32_t* MakePixelsOf(uint32_t* into);
  template <Layout Samples>
  void RepeatPixels(const uint8_t* samples, uint32_t* into) const;
  template <Layout Samples>
  void DoublePixels(const uint8_t* samples, uint32_t* into) const;
  void GatherValues(uint8_t* to) const;

  const DLImageWindow& window_;
  const DLPixmapPlane& plane_;
  const DLHalftoner& halftoner_;
  const Buffers buffers_;
  const int sampleBits_;
  const Layout layout_;
  DLImageSteps steps_;
  int32_t runCount_ = 0;       // Pixels of 32 bits are written a run of one sample at a time, when there are any.
  bool doubles_ = false;       // or two pixels for each sample,
  bool startsSingle_ = false;  // but perhaps for the first.
  const uint32_t* pixels_ = nullptr;
};

}  // namespace inkcount
