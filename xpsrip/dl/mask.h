// The 1-bit stencil of DLFillMask: a glyph or any other bitmap painted in the current colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "xpsrip/base/box.h"
#include "xpsrip/dl/status.h"
#include "xpsrip/pm/buffer.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

// A stretch of set pixels of one row of a mask, first and last column.
struct DLMaskSpan {
  uint16_t x0;
  uint16_t x1;
};

// The stretches of each row of a mask, left to right: row r's are spans[starts[r]] up to spans[starts[r + 1]].
struct DLMaskSpans {
  const uint32_t* starts = nullptr;
  const DLMaskSpan* spans = nullptr;
};

// Rows of 32-bit words, leftmost pixel in the top bit. A recorded mask is read when its band is rendered, so it must
// not change once it has been handed to a target. A maker that keeps more with the bits derives from this class.
class DLMask : public RefCounted {
 public:
  // Writes rowBytes * height bytes of mask bits; false on failure.
  using Producer = bool (*)(const DLMask& mask, std::span<uint32_t> buffer);

  int32_t width = 0;
  int32_t height = 0;
  int32_t rowBytes = 0;      // A multiple of 4 that holds at least `width` bits.
  uint32_t* data = nullptr;  // Usually storage.data(); not read when there is a producer.
  Producer producer = nullptr;
  PoolBuffer<uint32_t> storage;

  size_t rowWords() const { return static_cast<size_t>(rowBytes) / 4; }
  size_t size() const { return static_cast<size_t>(rowBytes) * static_cast<size_t>(height); }
  PixelBox BoxAt(int32_t x, int32_t y) const { return PixelBox::FromSize(x, y, width, height); }

  // The stretches of set pixels, found when first asked for and kept with the mask: a glyph is painted thousands of
  // times, and finding its stretches once costs less than finding them in its bits at each use. Empty for a mask with
  // a producer, without memory, or for one wider than a span can hold or with too many stretches to gain from them.
  DLMaskSpans Spans(PMPool& pool) const {
    if (!spansTried_) TrySpans(pool);
    if (!spans_) return {};
    return {spanStarts_.data(), spans_.data()};
  }

  // The rows again with each pixel made two bits, as a plane of 2-bit pixels holds them: doubledRowWords() words a row,
  // zeros after the last column. A glyph is then stored into such a plane a word at a time, however many stretches
  // a row has. Made when first asked for and kept; null for a mask with a producer, without memory or stretches, or
  // with fewer stretches than half its doubled words.
  const uint32_t* DoubledRows(PMPool& pool) const {
    if (!doubledTried_) TryDoubledRows(pool);
    return doubled_.data();
  }
  size_t doubledRowWords() const { return (static_cast<size_t>(width) + 15) / 16; }

  // Points `bits` at the first row; a producer is run into `scratch` for that.
  DLStatus GetBits(PMPool& pool, PoolBuffer<uint32_t>& scratch, const uint32_t*& bits) const {
    bits = data;
    return producer ? Produce(pool, scratch, bits) : DLStatus::kOk;
  }

 private:
  DLStatus Produce(PMPool& pool, PoolBuffer<uint32_t>& scratch, const uint32_t*& bits) const;
  // Each band that a glyph reaches asks for both every time it is painted, so only the first asking is out of line.
  void TrySpans(PMPool& pool) const;
  void TryDoubledRows(PMPool& pool) const;
  bool FindSpans(PMPool& pool) const;
  bool MakeDoubledRows(PMPool& pool) const;

  // Made from the bits, which do not change, so the mask is still unchanged when they are set.
  mutable bool spansTried_ = false;
  mutable PoolBuffer<uint32_t> spanStarts_;
  mutable PoolBuffer<DLMaskSpan> spans_;
  mutable bool doubledTried_ = false;
  mutable PoolBuffer<uint32_t> doubled_;
};

// A mask of zeros with the shortest rows that hold its width; null without memory or for a negative size.
Ref<DLMask> DLMaskCreate(PMPool& pool, int32_t width, int32_t height);

}  // namespace inkcount
