#include "xpsrip/dl/pixel_row.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "xpsrip/base/vectorize.h"

namespace inkcount {
namespace {

constexpr uint32_t kWhitePixel = 0x00FFFFFF;

using ByteVector = uint8_t __attribute__((vector_size(16)));

using WideByteVector = uint8_t __attribute__((vector_size(32)));

// Does eight pixels at a time, from two reads of four pixels that go to the two lanes of one shuffle, then four with
// one shuffle for as long as sixteen bytes can be read, and what is left of a row of six or more from its last sixteen
// bytes, which writes some pixels again with the same values; tells how many it did.
INKCOUNT_VECTOR_CLONES int32_t ReversePackedRgb(const uint8_t* source, uint8_t* destination, int32_t count) {
  const uint8_t* const sourceEnd = source + ptrdiff_t{3} * count;
  uint8_t* const destinationEnd = destination + ptrdiff_t{4} * count;
  int32_t done = 0;
  constexpr WideByteVector kNoPad = {255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0,
                                     255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0, 255, 255, 255, 0};
  // Two steps a turn of the loop: a whole band of composited rows passes through here.
#pragma GCC unroll 2
  for (; count - done >= 10; done += 8, source += 24, destination += 32) {
    ByteVector low;
    ByteVector high;  // From the fifth pixel on.
    std::memcpy(&low, source, sizeof low);
    std::memcpy(&high, source + 12, sizeof high);
    const WideByteVector in = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                                      16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    // The fourth byte of each pixel is taken from anywhere, then cleared.
    const WideByteVector out = __builtin_shufflevector(in, in, 2, 1, 0, 3, 5, 4, 3, 7, 8, 7, 6, 11, 11, 10, 9, 15,  //
                                                       18, 17, 16, 19, 21, 20, 19, 23, 24, 23, 22, 27, 27, 26, 25, 31) &
                               kNoPad;
    std::memcpy(destination, &out, sizeof out);
  }
  for (; count - done >= 6; done += 4, source += 12, destination += 16) {
    ByteVector in;
    std::memcpy(&in, source, sizeof in);
    const ByteVector out =
        __builtin_shufflevector(in, ByteVector{}, 2, 1, 0, 16, 5, 4, 3, 16, 8, 7, 6, 16, 11, 10, 9, 16);
    std::memcpy(destination, &out, sizeof out);
  }
  if (done < count && count >= 6) {
    // The last sixteen bytes hold the last five pixels, after a byte of the one before; at most five are left.
    ByteVector in;
    std::memcpy(&in, sourceEnd - sizeof in, sizeof in);
    const auto store = [&](const ByteVector& out, int32_t pixelsFromEnd) {
      std::memcpy(destinationEnd - 4 * pixelsFromEnd, &out, sizeof out);
    };
    if (count - done == 5) {
      store(__builtin_shufflevector(in, ByteVector{}, 3, 2, 1, 16, 6, 5, 4, 16, 9, 8, 7, 16, 12, 11, 10, 16), 5);
    }
    store(__builtin_shufflevector(in, ByteVector{}, 6, 5, 4, 16, 9, 8, 7, 16, 12, 11, 10, 16, 15, 14, 13, 16), 4);
    done = count;
  }
  return done;
}

// Compiled for the usual pixel sizes, so that a pixel moves without a call.
template <typename Size>
void Resample(uint8_t* out, const uint8_t* samples, DLAxisStepper stepper, int count, Size size) {
  ptrdiff_t at = 0;
  if (stepper.oneToOne()) {
    for (int i = 0; i < count; ++i, out += size, at += stepper.step) std::memcpy(out, samples + at, size);
    return;
  }
  for (int i = 0; i < count; ++i, out += size) {
    std::memcpy(out, samples + at, size);
    if (stepper.Advance()) at += stepper.step;
  }
}

template <size_t Bytes>
using Fixed = std::integral_constant<size_t, Bytes>;

// Covers the bytes with pieces of one size, of which the last may overlap, and calls visit(offset, size) for each.
// A piece of 32 bytes is one move where the processor has AVX2.
template <size_t Size = 32, typename Visit>
void ForEachPiece(size_t bytes, Visit visit) {
  if constexpr (Size > 0) {
    if (bytes < Size) return ForEachPiece<Size / 2>(bytes, visit);
    for (size_t at = 0; at < bytes; at += Size) {
      visit(std::min(at, bytes - Size), std::integral_constant<size_t, Size>());
    }
  }
}

}  // namespace

void DLCopyStrided(const uint8_t* source, int sourceStride, uint8_t* destination, int destinationStride, int bytes,
                   int32_t count) {
  if (sourceStride == bytes && destinationStride == bytes) {
    std::memcpy(destination, source, static_cast<size_t>(count) * bytes);
  } else if (sourceStride == 0 && destinationStride == 1) {
    std::memset(destination, *source, count);
  } else {
    for (; count > 0; --count, source += sourceStride, destination += destinationStride) {
      for (int i = 0; i < bytes; ++i) destination[i] = source[i];
    }
  }
}

void DLResample(uint8_t* out, const uint8_t* samples, DLAxisStepper stepper, int count, int pixelBytes) {
  if (stepper.oneToOne() && stepper.step == pixelBytes) {
    return DLCopyStrided(samples, pixelBytes, out, pixelBytes, pixelBytes, count);
  }
  switch (pixelBytes) {
    case 1: return Resample(out, samples, stepper, count, Fixed<1>());
    case 3: return Resample(out, samples, stepper, count, Fixed<3>());
    case 4: return Resample(out, samples, stepper, count, Fixed<4>());
    default: return Resample(out, samples, stepper, count, static_cast<size_t>(pixelBytes));
  }
}

void DLReverseRgb(const uint8_t* source, int sourceStride, uint8_t* destination, int destinationStride, int32_t count) {
  const bool padded = destinationStride == 4;
  for (ptrdiff_t x = sourceStride == 3 && padded ? ReversePackedRgb(source, destination, count) : 0; x < count; ++x) {
    const uint8_t* in = source + x * sourceStride;
    uint8_t* out = destination + x * destinationStride;
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    if (padded) out[3] = 0;
  }
}

INKCOUNT_VECTOR_CLONES void DLExpandInkBytes(const uint8_t* ink, uint32_t* pixels, int32_t count) {
  for (int32_t x = 0; x < count; ++x) pixels[x] = kWhitePixel ^ ink[x] * 0x010101u;
}

INKCOUNT_VECTOR_CLONES void DLExpandInkBits(const uint32_t* ink, uint32_t* pixels, int32_t count) {
  for (; count > 0; count -= 32, pixels += 32) {
    const uint32_t word = *ink++;
    for (int32_t x = 0; x < std::min(count, 32); ++x) pixels[x] = word << x >> 31 ? 0 : kWhitePixel;
  }
}

void DLRepeatBytes(uint8_t* row, size_t period, size_t size) {
  for (size_t done = period; done < size; done *= 2) std::memcpy(row + done, row, std::min(done, size - done));
}

void DLRepeatPixels(uint8_t* out, const uint8_t* row, int32_t width, int32_t first, int count, size_t pixelBytes) {
  const size_t period = width * pixelBytes;
  const size_t start = first * pixelBytes;
  const size_t size = count * pixelBytes;
  const size_t tail = std::min(size, period - start);
  std::memcpy(out, row + start, tail);
  std::memcpy(out + tail, row, std::min(size - tail, start));
  DLRepeatBytes(out, period, size);
}

INKCOUNT_VECTOR_CLONES int DLEqualRows(const uint8_t* top, ptrdiff_t rowBytes, size_t bytes, int rows) {
  ForEachPiece(bytes, [&](size_t at, auto size) {
    int row = 1;
    while (row < rows && std::memcmp(top + row * rowBytes + at, top + at, size) == 0) ++row;
    rows = row;
  });
  return rows;
}

INKCOUNT_VECTOR_CLONES void DLCopyDown(uint8_t* top, ptrdiff_t rowBytes, size_t bytes, int rows) {
  ForEachPiece(bytes, [=](size_t at, auto size) {
    std::array<uint8_t, size> piece;
    std::memcpy(piece.data(), top + at, size);
    // Mostly a whole band's rows; four stores a step spend less on counting them.
#pragma GCC unroll 4
    for (int row = 1; row < rows; ++row) std::memcpy(top + row * rowBytes + at, piece.data(), size);
  });
}

}  // namespace inkcount
