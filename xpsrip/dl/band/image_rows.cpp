// Nearest-neighbour sampling of image rows. Where each column's sample lies is worked out once for the image, which
// leaves a row a plain gather without a branch; a row of an enlarged image, a fill of each sample's run, or of pairs.
#include "xpsrip/dl/band/image_rows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "xpsrip/dl/band/formats.h"
#include "xpsrip/dl/pixel_row.h"

namespace inkcount {
namespace {

// Pixels that one run of a sample stores at once.
constexpr int kBurst = 8;

// A pixel of 32 bits from a sample of the layout.
template <DLImageSampleRows::Layout Samples>
uint32_t SampleWord(const uint8_t* at) {
  using enum DLImageSampleRows::Layout;
  if constexpr (Samples == kGray) return DLRgbWord(*at, *at, *at);
  if constexpr (Samples == kPackedRgb) return DLRgbWord(at[0], at[1], at[2]);
  uint32_t pixel;
  std::memcpy(&pixel, at, sizeof pixel);
  return pixel;
}
// Within these enlargements a row of 32-bit pixels is made a run at a time, which takes fewer steps than a pixel at a
// time once runs are this long, and no run is longer than a burst.
constexpr int64_t kRunsFrom = 4;

}  // namespace

DLBitRow DLImageMaskRows::Row(int32_t y, bool inverted) {
  if (!plane_) return {};
  const DLPixmap& pixmap = window_.image.pixmap;
  const DLRun run = window_.run;
  const int32_t row = DLRenderExpandedMaskRowIndex(plane_->height, pixmap.height, y - pixmap.y);
  if (plane_->width >= pixmap.width && !inverted) return {plane_->wordRow(row), window_.skippedColumns() - run.x0};

  if (row != madeRow_ || inverted != madeInverted_) {
    DLRenderExpandMaskRow(plane_->width, plane_->wordRow(row), pixmap.width, window_.skippedColumns(), run, bits_);
    if (inverted) std::for_each(bits_ + run.x0 / 32, bits_ + run.x1 / 32 + 1, [](uint32_t& word) { word = ~word; });
    madeRow_ = row;
    madeInverted_ = inverted;
  }
  return {bits_};
}

bool DLImageSampleRows::CanRead(const DLImage& image, const DLPixmapPlane& plane, int bandBits) {
  const ColorFormat format = image.pixmap.colorFormat;
  const int bits = BitsPerComponent(format);
  if (int64_t{plane.rowBytes} * 8 < int64_t{plane.width} * BitsPerPixel(format)) return false;
  if (bits == 8 && plane.id == DLPlaneId::kRgb) {
    return BitsPerPixel(format) == 32 || (BitsPerPixel(format) == 24 && bandBits == 32);
  }
  if (bits == 8) return BitsPerPixel(format) >= 8;
  if (bits > 8 || image.quarterTurns != 0 || plane.rowBytes % 4 != 0) return false;
  return bits == 1 || (bits == bandBits && plane.width >= image.pixmap.width);
}

DLImageSampleRows::DLImageSampleRows(const DLImageWindow& window, const DLPixmapPlane& plane,
                                     const DLHalftoner& halftoner, const Buffers& buffers)
    : window_(window),
      plane_(plane),
      halftoner_(halftoner),
      buffers_(buffers),
      sampleBits_(BitsPerComponent(window.image.pixmap.colorFormat)),
      layout_(plane.id != DLPlaneId::kRgb                           ? Layout::kGray
              : BitsPerPixel(window.image.pixmap.colorFormat) == 24 ? Layout::kPackedRgb
                                                                    : Layout::kPaddedRgb),
      steps_(
          DLImageStepSetup(window.image, plane, sampleBits_ == 8 ? window.skippedColumns() : 0, window.skippedRows())) {
  if (sampleBits_ != 8) return;
  DLAxisStepper across = steps_.x;
  const int64_t samples = across.decrement;
  if (halftoner.bits() == 32 && samples * 2 == across.period) {
    doubles_ = true;
    startsSingle_ = across.Advance();
    return;
  }
  if (halftoner.bits() == 32 && samples * kRunsFrom <= across.period && samples * kBurst >= across.period) {
    int32_t length = 0;
    for (int i = 0; i < window.run.length(); ++i) {
      ++length;
      if (across.Advance()) buffers.offsets[runCount_++] = std::exchange(length, 0);
    }
    if (length > 0) buffers.offsets[runCount_++] = length;
    return;
  }
  ptrdiff_t offset = 0;
  for (int i = 0; i < window.run.length(); ++i) {
    buffers.offsets[i] = static_cast<int32_t>(offset);
    if (across.Advance()) offset += across.step;
  }
}

DLBitRow DLImageSampleRows::NextBits() {
  if (steps_.NextRow()) {
    DLRenderExpandMaskRow(plane_.width, reinterpret_cast<const uint32_t*>(plane_.data + steps_.offset),
                          window_.image.pixmap.width, window_.skippedColumns(), window_.run, buffers_.bits);
  }
  return {buffers_.bits};
}

const uint32_t* DLImageSampleRows::NextWords(int32_t y, uint32_t* into) {
  const bool fresh = steps_.NextRow();
  const int bits = halftoner_.bits();
  if (bits == 32) return fresh ? pixels_ = MakePixels(into ? into : buffers_.words) : pixels_;

  const DLRun run = window_.run;
  const int pixelsPerWord = halftoner_.pixelsPerWord();
  const int lead = run.x0 % pixelsPerWord;
  if (bits == 8) {
    if (fresh) GatherValues(reinterpret_cast<uint8_t*>(buffers_.words) + lead);
  } else if (sampleBits_ == 8) {
    if (fresh) GatherValues(buffers_.values + lead);
    const int words = run.x1 / pixelsPerWord - run.x0 / pixelsPerWord + 1;
    halftoner_.Pack(buffers_.values, {window_.area.x0 - lead, y, words}, buffers_.words);
  } else if (fresh) {
    const int64_t first = int64_t{window_.skippedColumns()} * bits;
    const auto* row = reinterpret_cast<const uint32_t*>(plane_.data + steps_.offset) + first / 32;
    DLRenderCopyBits({row, static_cast<int>(first % 32) - lead * bits}, {lead * bits, (lead + run.length()) * bits - 1},
                     buffers_.words);
  }
  return buffers_.words;
}

void DLImageSampleRows::GatherValues(uint8_t* to) const {
  const uint8_t* samples = plane_.data + steps_.offset;
  const int count = window_.run.length();
  if (steps_.x.step == 1 && steps_.x.oneToOne()) {
    std::copy_n(samples, count, to);
  } else {
    std::transform(buffers_.offsets, buffers_.offsets + count, to, [samples](int32_t at) { return samples[at]; });
  }
}

const uint32_t* DLImageSampleRows::MakePixels(uint32_t* into) {
  switch (layout_) {
    case Layout::kGray: return MakePixelsOf<Layout::kGray>(into);
    case Layout::kPackedRgb: return MakePixelsOf<Layout::kPackedRgb>(into);
    case Layout::kPaddedRgb: break;
  }
  return MakePixelsOf<Layout::kPaddedRgb>(into);
}

template <DLImageSampleRows::Layout Samples>
const uint32_t* DLImageSampleRows::MakePixelsOf(uint32_t* into) {
  const uint8_t* samples = plane_.data + steps_.offset;
  const int32_t* offsets = buffers_.offsets;
  const int count = window_.run.length();
  const bool oneToOne = steps_.x.oneToOne() && steps_.x.step == (Samples == Layout::kPaddedRgb ? 4 : 3);
  if (doubles_) {
    DoublePixels<Samples>(samples, into);
  } else if (runCount_ > 0) {
    RepeatPixels<Samples>(samples, into);
  } else if (Samples == Layout::kPaddedRgb && oneToOne && reinterpret_cast<uintptr_t>(samples) % 4 == 0) {
    return reinterpret_cast<const uint32_t*>(samples);
  } else if (Samples == Layout::kPackedRgb && oneToOne) {
    // Reversed straight into the pixels, which a band of 32-bit pixels may have offered as its own row.
    DLReverseRgb(samples, 3, reinterpret_cast<uint8_t*>(into), 4, count);
  } else {
    std::transform(offsets, offsets + count, into, [samples](int32_t at) { return SampleWord<Samples>(samples + at); });
  }
  return into;
}

// While a burst fits before the row's end, each run is stored as a whole burst: the pixels past it are written again by
// the runs that follow. No run is longer than a burst.
template <DLImageSampleRows::Layout Samples>
void DLImageSampleRows::RepeatPixels(const uint8_t* samples, uint32_t* into) const {
  const ptrdiff_t step = steps_.x.step;
  const int32_t* const lengths = buffers_.offsets;
  uint32_t* const end = into + window_.run.length();
  int32_t k = 0;
  for (; k < runCount_ && end - into >= kBurst; ++k, samples += step) {
    const uint32_t pixel = SampleWord<Samples>(samples);
    for (int j = 0; j < kBurst; ++j) into[j] = pixel;
    into += lengths[k];
  }
  for (; k < runCount_; ++k, samples += step) into = std::fill_n(into, lengths[k], SampleWord<Samples>(samples));
}

// An image enlarged exactly twice shows each sample on two pixels, after a first that may show on one.
template <DLImageSampleRows::Layout Samples>
void DLImageSampleRows::DoublePixels(const uint8_t* samples, uint32_t* into) const {
  const ptrdiff_t step = steps_.x.step;
  int32_t left = window_.run.length();
  if (startsSingle_) {
    *into++ = SampleWord<Samples>(samples);
    samples += step;
    --left;
  }
  for (; left >= 2; left -= 2, samples += step, into += 2) into[0] = into[1] = SampleWord<Samples>(samples);
  if (left > 0) *into = SampleWord<Samples>(samples);
}

}  // namespace inkcount
