// PNG's filters undone, and its image data inflated whole.
#include "xpsrip/xps/image/png_rows.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace inkcount {
namespace {

void UnfilterSub(uint8_t* row, size_t bytes, size_t pixelBytes) {
  for (size_t i = pixelBytes; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - pixelBytes]);
}

void UnfilterUp(uint8_t* __restrict row, const uint8_t* __restrict above, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
}

void UnfilterAverage(uint8_t* __restrict row, const uint8_t* __restrict above, size_t bytes, size_t pixelBytes) {
  for (size_t i = 0; i < pixelBytes; ++i) row[i] = static_cast<uint8_t>(row[i] + (above[i] >> 1));
  for (size_t i = pixelBytes; i < bytes; ++i) {
    row[i] = static_cast<uint8_t>(row[i] + ((row[i - pixelBytes] + above[i]) >> 1));
  }
}

// Of the left, upper and upper left neighbours, the one nearest to left + upper - upper left; ties in that order.
inline int PaethPredictor(int left, int upper, int upperLeft) {
  const int toLeft = std::abs(upper - upperLeft);
  const int toUpper = std::abs(left - upperLeft);
  const int toUpperLeft = std::abs(upper + left - 2 * upperLeft);
  if (toLeft <= toUpper && toLeft <= toUpperLeft) return left;
  return toUpper <= toUpperLeft ? upper : upperLeft;
}

// The first pixel has neither left nor upper left neighbour, and so is predicted by the one above.
void UnfilterPaeth(uint8_t* __restrict row, const uint8_t* __restrict above, size_t bytes, size_t pixelBytes) {
  UnfilterUp(row, above, std::min(pixelBytes, bytes));
  for (size_t i = pixelBytes; i < bytes; ++i) {
    row[i] = static_cast<uint8_t>(row[i] + PaethPredictor(row[i - pixelBytes], above[i], above[i - pixelBytes]));
  }
}

#if defined(__SSE2__)
// Each pixel depends on the one before it, so the bytes of a pixel are worked on together instead, in lanes of 16 bits.
// Three bytes are moved one by one: a copy of three would be split into pieces that the next pixel's load, which
// overlaps them, has to wait for.
template <size_t PixelBytes>
__m128i LoadPixel(const uint8_t* pixel) {
  uint32_t word = 0;
  if constexpr (PixelBytes == 3) {
    word = pixel[0] | pixel[1] << 8 | pixel[2] << 16;
  } else {
    std::memcpy(&word, pixel, PixelBytes);
  }
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_setzero_si128());
}

template <size_t PixelBytes>
void StorePixel(uint8_t* pixel, __m128i lanes) {
  const auto word = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
  if constexpr (PixelBytes == 3) {
    pixel[0] = static_cast<uint8_t>(word);
    pixel[1] = static_cast<uint8_t>(word >> 8);
    pixel[2] = static_cast<uint8_t>(word >> 16);
  } else {
    std::memcpy(pixel, &word, PixelBytes);
  }
}

inline __m128i Distance(__m128i difference) {
  return _mm_max_epi16(difference, _mm_sub_epi16(_mm_setzero_si128(), difference));
}

inline __m128i Choose(__m128i where, __m128i chosen, __m128i other) {
  return _mm_or_si128(_mm_and_si128(where, chosen), _mm_andnot_si128(where, other));
}

template <size_t PixelBytes>
void UnfilterPaethByPixel(uint8_t* __restrict row, const uint8_t* __restrict above, size_t bytes) {
  const __m128i lowByte = _mm_set1_epi16(0xFF);
  __m128i left = _mm_setzero_si128();
  __m128i upperLeft = _mm_setzero_si128();
  for (size_t i = 0; i < bytes; i += PixelBytes) {
    const __m128i upper = LoadPixel<PixelBytes>(above + i);
    const __m128i fromUpperLeft = _mm_sub_epi16(upper, upperLeft);
    const __m128i fromLeft = _mm_sub_epi16(left, upperLeft);
    const __m128i toLeft = Distance(fromUpperLeft);
    const __m128i toUpper = Distance(fromLeft);
    const __m128i toUpperLeft = Distance(_mm_add_epi16(fromUpperLeft, fromLeft));
    const __m128i nearest = _mm_min_epi16(_mm_min_epi16(toLeft, toUpper), toUpperLeft);
    const __m128i predicted =
        Choose(_mm_cmpeq_epi16(toLeft, nearest), left, Choose(_mm_cmpeq_epi16(toUpper, nearest), upper, upperLeft));
    left = _mm_and_si128(_mm_add_epi16(LoadPixel<PixelBytes>(row + i), predicted), lowByte);
    upperLeft = upper;
    StorePixel<PixelBytes>(row + i, left);
  }
}
#endif

// The two bytes before the deflated data, as zlib reads them. zlib keeps as much of the output as they ask for, and may
// refuse a distance beyond that, which libdeflate never does; so the window must span all of the output, or be the
// largest, which no distance exceeds.
bool IsZlibHeaderFor(Bytes stream, size_t output) {
  constexpr int kDeflate = 8;
  constexpr int kLargestWindowCode = 7;  // 32 KiB
  constexpr uint8_t kPresetDictionary = 0x20;
  if (stream.size() < 2 || (stream[0] & 0x0F) != kDeflate || (stream[0] << 8 | stream[1]) % 31 != 0 ||
      (stream[1] & kPresetDictionary) != 0) {
    return false;
  }
  const int window = stream[0] >> 4;
  return window == kLargestWindowCode || (window < kLargestWindowCode && output <= size_t{256} << window);
}

}  // namespace

void XPSPNGUnfilter(XPSPNGFilter filter, uint8_t* row, const uint8_t* above, size_t bytes, size_t pixelBytes) {
  switch (filter) {
    case XPSPNGFilter::kNone: return;
    case XPSPNGFilter::kSub: return UnfilterSub(row, bytes, pixelBytes);
    case XPSPNGFilter::kUp: return UnfilterUp(row, above, bytes);
    case XPSPNGFilter::kAverage: return UnfilterAverage(row, above, bytes, pixelBytes);
    case XPSPNGFilter::kPaeth:
#if defined(__SSE2__)
      if (pixelBytes == 3) return UnfilterPaethByPixel<3>(row, above, bytes);
      if (pixelBytes == 4) return UnfilterPaethByPixel<4>(row, above, bytes);
#endif
      return UnfilterPaeth(row, above, bytes, pixelBytes);
  }
}

bool XPSPNGRows::Inflate(PMPool& pool, Bytes stream) {
  constexpr size_t kHeaderBytes = 2;
  constexpr size_t kChecksumBytes = 4;  // Adler-32, which the library is told not to check either
  const size_t bytes = dataBytes();
  if (bytes > kMaxBytes || !IsZlibHeaderFor(stream, bytes) || !data_.Allocate(pool, bytes) ||
      !zeros_.AllocateZeroed(pool, rowBytes_)) {
    return false;
  }
  const Bytes deflated = stream.subspan(kHeaderBytes);
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  size_t used = 0;
  size_t made = 0;
  const bool filled =
      inflater && libdeflate_deflate_decompress_ex(inflater, deflated.data(), deflated.size(), data_.data(), bytes,
                                                   &used, &made) == LIBDEFLATE_SUCCESS;
  libdeflate_free_decompressor(inflater);
  if (!filled || used + kChecksumBytes != deflated.size() || made != bytes) return false;
  for (uint32_t y = 0; y < height_; ++y) {
    if (*stored(y) > static_cast<uint8_t>(XPSPNGFilter::kPaeth)) return false;
  }
  return true;
}

const uint8_t* XPSPNGRows::Row(uint32_t y) {
  if (y > unfiltered_) {
    // Rows filtered by the row above need it undone first, and so on up; None and Sub stand alone.
    const auto needsAbove = [&](uint32_t row) {
      const XPSPNGFilter filter = filterOf(row);
      return filter != XPSPNGFilter::kNone && filter != XPSPNGFilter::kSub;
    };
    uint32_t first = y;
    while (first > unfiltered_ + 1 && needsAbove(first)) --first;
    for (uint32_t row = first; row <= y; ++row) {
      const uint8_t* above = row == 0 ? zeros_.data() : stored(row - 1) + 1;
      XPSPNGUnfilter(filterOf(row), stored(row) + 1, above, rowBytes_, pixelBytes_);
    }
    unfiltered_ = y;
  }
  return stored(y) + 1;
}

}  // namespace inkcount
