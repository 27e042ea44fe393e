#include "xpsrip/dl/mask.h"

#include <algorithm>
#include <limits>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/band/bit_row.h"
#include "xpsrip/dl/band/word_row.h"
#include "xpsrip/dl/pixmap.h"

namespace inkcount {
namespace {

// The stretches of set pixels among a row's first `width` columns, as the set pixels whose left neighbour is clear;
// the few of a glyph's word are cleared one by one.
size_t CountStretches(const uint32_t* row, int32_t width) {
  size_t count = 0;
  uint32_t left = 0;  // The last column of the word before, in the top bit.
  for (int32_t x = 0; x < width; x += 32, ++row) {
    const uint32_t bits = width - x >= 32 ? *row : *row & ~(~0u >> (width - x));
    for (uint32_t starts = bits & ~(bits >> 1 | left); starts != 0; starts &= starts - 1) ++count;
    left = bits << 31;
  }
  return count;
}

}  // namespace

DLStatus DLMask::Produce(PMPool& pool, PoolBuffer<uint32_t>& scratch, const uint32_t*& bits) const {
  const size_t words = SizeProduct(rowWords(), height);
  if (!scratch.EnsureSize(pool, words)) return DLStatus::kOutOfMemory;
  bits = scratch.data();
  return producer(*this, scratch.span().first(words)) ? DLStatus::kOk : DLStatus::kProducerFailed;
}

void DLMask::TrySpans(PMPool& pool) const {
  spansTried_ = true;
  if (!FindSpans(pool)) {
    spanStarts_ = {};
    spans_ = {};
  }
}

bool DLMask::FindSpans(PMPool& pool) const {
  if (producer || !data || width <= 0 || height <= 0 || width > std::numeric_limits<uint16_t>::max() + 1) return false;
  const DLRun columns{0, width - 1};
  const auto forEachSpan = [&](int32_t row, auto visit) {
    ForEachSetRun(DLBitRow{data + row * rowWords(), 0}, columns, visit);
  };
  // Beyond about four stretches in each word of bits, as in noise or halftones, the bits are read as fast. The
  // smallest glyphs have three or four strokes in their one word, and are painted faster from their stretches.
  const size_t most = std::min<size_t>(4 * SizeProduct(rowWords(), height), std::numeric_limits<uint32_t>::max());
  size_t count = 0;
  for (int32_t row = 0; row < height && count <= most; ++row) count += CountStretches(data + row * rowWords(), width);
  if (count > most || !spanStarts_.Allocate(pool, static_cast<size_t>(height) + 1) ||
      !spans_.Allocate(pool, std::max<size_t>(count, 1))) {
    return false;
  }
  uint32_t* const starts = spanStarts_.data();
  DLMaskSpan* const spans = spans_.data();
  uint32_t next = 0;
  for (int32_t row = 0; row < height; ++row) {
    starts[row] = next;
    forEachSpan(row, [&](DLRun run) {
      spans[next++] = {static_cast<uint16_t>(run.x0), static_cast<uint16_t>(run.x1)};
    });
  }
  starts[height] = next;
  return true;
}

void DLMask::TryDoubledRows(PMPool& pool) const {
  doubledTried_ = true;
  if (!MakeDoubledRows(pool)) doubled_ = {};
}

bool DLMask::MakeDoubledRows(PMPool& pool) const {
  if (producer || !data || width <= 0 || height <= 0) return false;
  const size_t words = doubledRowWords();
  // Merging a word costs about half as much as storing a stretch, so the words pay only for a mask of about one
  // stretch in every two of them, as a glyph of type sizes has; a larger one's long stretches are stored faster.
  const size_t total = SizeProduct(words, height);
  const DLMaskSpans spans = Spans(pool);
  if (!spans.spans || 2 * size_t{spans.starts[height]} < total || !doubled_.Allocate(pool, total)) return false;
  // The words of bits that hold columns, and what of the last of them does: the rest may hold anything.
  const size_t used = (static_cast<size_t>(width) + 31) / 32;
  const uint32_t lastColumns = ~0u << (31 - (width - 1) % 32);
  for (int32_t row = 0; row < height; ++row) {
    const uint32_t* bits = data + row * rowWords();
    uint32_t* doubled = doubled_.data() + row * words;
    for (size_t i = 0; i < used; ++i) {
      const uint32_t pixels = i + 1 < used ? bits[i] : bits[i] & lastColumns;
      doubled[2 * i] = DLWordRow<2>::Widen(pixels);
      if (2 * i + 1 < words) doubled[2 * i + 1] = DLWordRow<2>::Widen(pixels << 16);
    }
  }
  return true;
}

Ref<DLMask> DLMaskCreate(PMPool& pool, int32_t width, int32_t height) {
  if (width < 0 || height < 0) return nullptr;
  Ref<DLMask> mask = MakeRef<DLMask>(pool);
  if (!mask) return nullptr;
  mask->width = width;
  mask->height = height;
  mask->rowBytes = DLRowBytes(ColorFormat::kK1, width);
  if (!mask->storage.AllocateZeroed(pool, SizeProduct(mask->rowWords(), height))) return nullptr;
  mask->data = mask->storage.data();
  return mask;
}

}  // namespace inkcount
