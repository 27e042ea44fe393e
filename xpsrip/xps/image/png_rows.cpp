// PNG's filters undone, and its image data inflated whole.
#include "xpsrip/xps/image/png_rows.h"

#include <libdeflate.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "xpsrip/base/vectorize.h"
#include "xpsrip/pm/pool.h"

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

// Rows of one-byte pixels, whose each byte depends on the one just written. That one is carried along rather than read
// back, which would wait for its store to land: the byte loops above would take several cycles a byte.
void UnfilterSubBytes(uint8_t* row, size_t bytes) {
  uint8_t left = 0;
  for (size_t i = 0; i < bytes; ++i) row[i] = left = static_cast<uint8_t>(row[i] + left);
}

void UnfilterAverageBytes(uint8_t* __restrict row, const uint8_t* __restrict above, size_t bytes) {
  uint8_t left = 0;
  for (size_t i = 0; i < bytes; ++i) row[i] = left = static_cast<uint8_t>(row[i] + ((left + above[i]) >> 1));
}

void UnfilterPaethBytes(uint8_t* __restrict row, const uint8_t* __restrict above, size_t bytes) {
  uint8_t left = 0;
  uint8_t upperLeft = 0;
  for (size_t i = 0; i < bytes; ++i) {
    const uint8_t upper = above[i];
    row[i] = left = static_cast<uint8_t>(row[i] + PaethPredictor(left, upper, upperLeft));
    upperLeft = upper;
  }
}

#if defined(__SSE2__)
// Each pixel depends on the one before it, so the bytes of a pixel are worked on together instead, in lanes of 16 bits.
// A pixel of three bytes is moved as a word that takes the next pixel's first byte too: that pixel is loaded before
// this one is stored, so that no load overlaps a store that it would wait for, and its first byte is written again
// with it. Lanes do not mix, so the fourth one carries what it likes. The last pixel, whose word would leave the row,
// is moved byte by byte.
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

// Written as plain vector operations, these two take one instruction each where the processor has one for them.
using Lanes = int16_t __attribute__((vector_size(16)));

inline __m128i Distance(__m128i difference) {
  const auto lanes = std::bit_cast<Lanes>(difference);
  return std::bit_cast<__m128i>(lanes < 0 ? -lanes : lanes);
}

inline __m128i Choose(__m128i where, __m128i chosen, __m128i other) {
  return std::bit_cast<__m128i>(std::bit_cast<Lanes>(where) != 0 ? std::bit_cast<Lanes>(chosen)
                                                                 : std::bit_cast<Lanes>(other));
}

template <size_t PixelBytes>
void UnfilterPaethByPixel(uint8_t* __restrict row, const uint8_t* __restrict above, size_t bytes) {
  if (bytes == 0) return;
  const __m128i lowByte = _mm_set1_epi16(0xFF);
  __m128i left = _mm_setzero_si128();
  __m128i upperLeft = _mm_setzero_si128();
  __m128i filtered = LoadPixel<PixelBytes>(row);
  for (size_t i = 0;; i += PixelBytes) {
    const bool last = i + PixelBytes == bytes;
    const __m128i upper = last ? LoadPixel<PixelBytes>(above + i) : LoadPixel<4>(above + i);
    const __m128i fromUpperLeft = _mm_sub_epi16(upper, upperLeft);
    const __m128i fromLeft = _mm_sub_epi16(left, upperLeft);
    const __m128i toLeft = Distance(fromUpperLeft);
    const __m128i toUpper = Distance(fromLeft);
    const __m128i toUpperLeft = Distance(_mm_add_epi16(fromUpperLeft, fromLeft));
    const __m128i nearest = _mm_min_epi16(_mm_min_epi16(toLeft, toUpper), toUpperLeft);
    const __m128i predicted =
        Choose(_mm_cmpeq_epi16(toLeft, nearest), left, Choose(_mm_cmpeq_epi16(toUpper, nearest), upper, upperLeft));
    left = _mm_and_si128(_mm_add_epi16(filtered, predicted), lowByte);
    upperLeft = upper;
    if (last) return StorePixel<PixelBytes>(row + i, left);
    const size_t next = i + PixelBytes;
    filtered = next + 4 <= bytes ? LoadPixel<4>(row + next) : LoadPixel<PixelBytes>(row + next);
    StorePixel<4>(row + i, left);
  }
}

// Every pixel of a photograph passes through here.
INKCOUNT_VECTOR_CLONES void UnfilterPaeth3(uint8_t* row, const uint8_t* above, size_t bytes) {
  UnfilterPaethByPixel<3>(row, above, bytes);
}
INKCOUNT_VECTOR_CLONES void UnfilterPaeth4(uint8_t* row, const uint8_t* above, size_t bytes) {
  UnfilterPaethByPixel<4>(row, above, bytes);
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

// Undoes the filters of the rows after `done` up to `y`. Rows filtered by the row above need it undone first, and so on
// up; None and Sub stand alone. `stored(row)` is a row's filter byte, which its bytes follow, and `above(row)` the row
// before it.
template <typename Stored, typename Above>
void UnfilterDown(int64_t done, uint32_t y, size_t rowBytes, size_t pixelBytes, Stored stored, Above above) {
  const auto needsAbove = [&](uint32_t row) {
    const auto filter = static_cast<XPSPNGFilter>(*stored(row));
    return filter != XPSPNGFilter::kNone && filter != XPSPNGFilter::kSub;
  };
  uint32_t first = y;
  while (first > done + 1 && needsAbove(first)) --first;
  for (uint32_t row = first; row <= y; ++row) {
    XPSPNGUnfilter(static_cast<XPSPNGFilter>(*stored(row)), stored(row) + 1, above(row), rowBytes, pixelBytes);
  }
}

}  // namespace

void XPSPNGUnfilter(XPSPNGFilter filter, uint8_t* row, const uint8_t* above, size_t bytes, size_t pixelBytes) {
  switch (filter) {
    case XPSPNGFilter::kNone: return;
    case XPSPNGFilter::kSub:
      return pixelBytes == 1 ? UnfilterSubBytes(row, bytes) : UnfilterSub(row, bytes, pixelBytes);
    case XPSPNGFilter::kUp: return UnfilterUp(row, above, bytes);
    case XPSPNGFilter::kAverage:
      if (pixelBytes == 1) return UnfilterAverageBytes(row, above, bytes);
      return UnfilterAverage(row, above, bytes, pixelBytes);
    case XPSPNGFilter::kPaeth:
      if (pixelBytes == 1) return UnfilterPaethBytes(row, above, bytes);
#if defined(__SSE2__)
      if (pixelBytes == 3) return UnfilterPaeth3(row, above, bytes);
      if (pixelBytes == 4) return UnfilterPaeth4(row, above, bytes);
#endif
      return UnfilterPaeth(row, above, bytes, pixelBytes);
  }
}

bool XPSPNGRows::Inflate(PMPool& pool, Bytes stream) {
  constexpr size_t kHeaderBytes = 2;
  constexpr size_t kChecksumBytes = 4;  // Adler-32, which the library is told not to check either
  const size_t bytes = dataBytes();
  if (bytes > kBufferBudget || !IsZlibHeaderFor(stream, bytes) || !data_.Allocate(pool, bytes) ||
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
    UnfilterDown(
        unfiltered_, y, rowBytes_, pixelBytes_, [&](uint32_t row) { return stored(row); },
        [&](uint32_t row) { return row == 0 ? zeros_.data() : stored(row - 1) + 1; });
    unfiltered_ = y;
  }
  return stored(y) + 1;
}

XPSPNGStreamedRows::XPSPNGStreamedRows(size_t rowBytes, uint32_t height, size_t pixelBytes, size_t batchBytes)
    : rowBytes_(rowBytes),
      height_(height),
      pixelBytes_(pixelBytes),
      batchRows_(static_cast<uint32_t>(std::clamp<size_t>(batchBytes / (rowBytes + 1), 1, std::max(height, 1u)))) {}

XPSPNGStreamedRows::~XPSPNGStreamedRows() {
  if (started_) inflateEnd(&inflater_);
}

bool XPSPNGStreamedRows::Start(PMPool& pool) {
  if (!batch_.Allocate(pool, SizeProduct(batchRows_, rowBytes_ + 1)) || !above_.AllocateZeroed(pool, rowBytes_)) {
    return false;
  }
  inflater_.zalloc = zcalloc;
  inflater_.zfree = zcfree;
  inflater_.opaque = &pool;
  // The window that the stream's header names, and no checksum, as the library has zlib read the data.
  started_ = inflateInit2(&inflater_, 0) == Z_OK;
  return started_ && inflateValidate(&inflater_, 0) == Z_OK;
}

bool XPSPNGStreamedRows::Reach(uint32_t y, Source next) {
  if (y < first_ || y >= height_) return false;
  while (y >= end_ && soundEnd_ == end_) NextBatch(next);
  return y < soundEnd_;
}

const uint8_t* XPSPNGStreamedRows::Row(uint32_t y) {
  if (y > unfiltered_) {
    UnfilterDown(
        std::max<int64_t>(unfiltered_, int64_t{first_} - 1), y, rowBytes_, pixelBytes_,
        [&](uint32_t row) { return stored(row); },
        [&](uint32_t row) { return row == first_ ? above_.data() : stored(row - 1) + 1; });
    unfiltered_ = y;
  }
  return stored(y) + 1;
}

void XPSPNGStreamedRows::NextBatch(Source next) {
  if (end_ > 0) std::memcpy(above_.data(), Row(end_ - 1), rowBytes_);
  first_ = end_;
  end_ = std::min(first_ + batchRows_, height_);
  const size_t stride = rowBytes_ + 1;
  const bool filled = Inflate({batch_.data(), (end_ - first_) * stride}, next);
  const size_t made = (end_ - first_) * stride - inflater_.avail_out;
  soundEnd_ = first_;
  while (soundEnd_ < first_ + made / stride && *stored(soundEnd_) <= static_cast<uint8_t>(XPSPNGFilter::kPaeth)) {
    ++soundEnd_;
  }
  if (filled && soundEnd_ == height_ && !EndsHere(next)) --soundEnd_;
}

bool XPSPNGStreamedRows::Inflate(MutableBytes out, Source next) {
  inflater_.next_out = out.data();
  inflater_.avail_out = static_cast<uInt>(out.size());
  while (inflater_.avail_out > 0 && result_ == Z_OK) {
    if (inflater_.avail_in == 0) {
      Bytes piece;
      if (!next(piece) || piece.empty()) return false;
      inflater_.next_in = const_cast<Bytef*>(piece.data());  // which zlib only reads
      inflater_.avail_in = static_cast<uInt>(piece.size());
    }
    result_ = inflate(&inflater_, Z_NO_FLUSH);
  }
  return inflater_.avail_out == 0;
}

bool XPSPNGStreamedRows::EndsHere(Source next) {
  // zlib may stop with the output full just short of the end, which then takes no byte more.
  uint8_t surplus;
  if (result_ == Z_OK && Inflate({&surplus, 1}, next)) return false;
  if (result_ != Z_STREAM_END || inflater_.avail_in != 0) return false;
  Bytes piece;
  return next(piece) && piece.empty();
}

}  // namespace inkcount
