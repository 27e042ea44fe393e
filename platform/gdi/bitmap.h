// The pixels that a context draws on, as 0x00RRGGBB.
//
// A row that has one colour is only noted as such, and its memory is not touched. Most rows of most pages stay white,
// and touching fresh memory is what a large page costs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "platform/gdi/geometry.h"

namespace inkcount::gdi {

class Bitmap {
 public:
  static constexpr size_t kMostBytes = size_t{2} << 30;

  // Without pixels.
  Bitmap() = default;

  // Black; without pixels if that size cannot be had.
  Bitmap(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || SizeProduct(int64_t{width} + 1, height, sizeof(uint32_t)) > kMostBytes) return;
    pixels_.reset(new (std::nothrow) uint32_t[SizeProduct(width, height)]);
    rowColors_.reset(new (std::nothrow) uint32_t[height]());
    if (pixels_ && rowColors_) bounds_ = {0, 0, width, height};
  }

  const Rect& bounds() const { return bounds_; }

  uint32_t At(int32_t x, int32_t y) const { return rowColors_[y] == kMixed ? RowStart(y)[x] : rowColors_[y]; }

  // Whether Row has to write the whole row first.
  bool IsPlain(int32_t y) const { return rowColors_[y] != kMixed; }

  uint32_t* Row(int32_t y) {
    if (IsPlain(y)) std::fill_n(RowStart(y), bounds_.right, std::exchange(rowColors_[y], kMixed));
    return RowStart(y);
  }

  void FillRow(int32_t y, uint32_t color) { rowColors_[y] = color; }

  void CopyRow(int32_t y, uint32_t* out) const {
    IsPlain(y) ? std::fill_n(out, bounds_.right, rowColors_[y]) : std::copy_n(RowStart(y), bounds_.right, out);
  }

 private:
  static constexpr uint32_t kMixed = 0xFFFFFFFF;

  uint32_t* RowStart(int32_t y) const { return &pixels_[static_cast<size_t>(y) * bounds_.right]; }

  Rect bounds_;
  std::unique_ptr<uint32_t[]> pixels_;
  std::unique_ptr<uint32_t[]> rowColors_;
};

}  // namespace inkcount::gdi
