// The little in which the converters and unpackers differ. A writer is made for one run of destination pixels, is
// called with the source row and column of each in turn, and is told when the run is over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "xpsrip/base/checked.h"
#include "xpsrip/img/cell.h"

namespace inkcount {

// Pixel `x` of a packed one-bit source row.
inline bool IMGSourceBit(const uint8_t* row, size_t x) { return row[x / 8] >> (7 - x % 8) & 1; }

// Copies pixels of `Size` bytes. 0 stands for a size that is known only at run time.
template <int Size>
class IMGCopyWriter {
 public:
  IMGCopyWriter(uint8_t* row, int32_t first, size_t size = Size) : size_(size), next_(row + first * size) {}

  void operator()(const uint8_t* row, size_t x) {
    const size_t size = Size != 0 ? Size : size_;
    std::memcpy(next_, row + x * size, size);
    next_ += size;
  }
  // A pixel of three bytes moves as a word; the fourth byte, the next pixel's, is written again with that pixel.
  void Wide(const uint8_t* row, size_t x) requires(Size == 3) { WideFrom(row + x * Size); }
  void WideFrom(const uint8_t* pixel) requires(Size == 3) {
    std::memcpy(next_, pixel, 4);
    next_ += Size;
  }
  void Finish() {}

 private:
  size_t size_;
  uint8_t* next_;
};

// Takes one component of an interleaved source into a plane of its own.
class IMGComponentWriter {
 public:
  IMGComponentWriter(uint8_t* row, int32_t first, int component, int components)
      : next_(row + first), component_(component), components_(components) {}

  void operator()(const uint8_t* row, size_t x) { *next_++ = row[x * components_ + component_]; }
  void Finish() {}

 private:
  uint8_t* next_;
  size_t component_;
  size_t components_;
};

// Packs the first three components into a word, the first highest: blue, green, red and 0 in memory.
class IMGWordWriter {
 public:
  IMGWordWriter(uint32_t* row, int32_t first, int components) : next_(row + first), components_(components) {}

  void operator()(const uint8_t* row, size_t x) {
    const uint8_t* pixel = row + x * components_;
    *next_++ = uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
  }
  void Finish() {}

 private:
  uint32_t* next_;
  size_t components_;
};

// Gathers the bits that `isSet(row, x)` decides on and stores them a word at a time. The other bits of the run's first
// and last word become 0.
template <typename IsSet>
class IMGBitWriter {
 public:
  IMGBitWriter(uint32_t* row, int32_t first, IsSet isSet)
      : next_(row + first / kIMGWordBits), count_(first % kIMGWordBits), isSet_(isSet) {}

  void operator()(const uint8_t* row, size_t x) {
    bits_ = bits_ << 1 | uint32_t{isSet_(row, x)};
    if (++count_ < kIMGWordBits) return;
    *next_++ = bits_;
    count_ = 0;
  }
  void Finish() {
    if (count_ != 0) *next_ = bits_ << (kIMGWordBits - count_);
  }

 private:
  uint32_t* next_;
  int32_t count_;
  uint32_t bits_ = 0;
  IsSet isSet_;
};

// Decides bits for an IMGBitWriter by holding one component against successive thresholds of a screen's row.
class IMGThresholdTest {
 public:
  // `at` is the run's first pixel, counted from the device origin.
  IMGThresholdTest(const IMGScreen& screen, BasicPoint<int32_t> at, int component, int components)
      : thresholds_(screen.data + size_t(FloorMod(at.y, screen.height)) * screen.width),
        width_(screen.width),
        column_(FloorMod(at.x, screen.width)),
        component_(component),
        components_(components) {}

  bool operator()(const uint8_t* row, size_t x) {
    const uint8_t threshold = thresholds_[column_];
    if (++column_ == width_) column_ = 0;
    return row[x * components_ + component_] >= threshold;
  }

 private:
  const uint8_t* thresholds_;
  size_t width_;
  size_t column_;
  size_t component_;
  size_t components_;
};

}  // namespace inkcount
