// The loops are compiled for a few fixed sizes, so that a pixel or a short row moves without a call.
#include "xpsrip/dl/group/pixel_row.h"

#include <array>
#include <type_traits>

namespace inkcount {
namespace {

template <typename Size>
void Resample(uint8_t* out, const uint8_t* samples, DLAxisStepper stepper, int count, Size size) {
  ptrdiff_t at = 0;
  if (stepper.decrement == stepper.period) {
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
template <size_t Size = 16, typename Visit>
void ForEachPiece(size_t bytes, Visit visit) {
  if constexpr (Size > 0) {
    if (bytes < Size) return ForEachPiece<Size / 2>(bytes, visit);
    for (size_t at = 0; at < bytes; at += Size) visit(std::min(at, bytes - Size), Fixed<Size>());
  }
}

}  // namespace

void DLXResample(uint8_t* out, const uint8_t* samples, DLAxisStepper stepper, int count, int pixelBytes) {
  switch (pixelBytes) {
    case 1: return Resample(out, samples, stepper, count, Fixed<1>());
    case 3: return Resample(out, samples, stepper, count, Fixed<3>());
    case 4: return Resample(out, samples, stepper, count, Fixed<4>());
    default: return Resample(out, samples, stepper, count, static_cast<size_t>(pixelBytes));
  }
}

int DLXEqualRows(const uint8_t* top, ptrdiff_t rowBytes, size_t bytes, int rows) {
  ForEachPiece(bytes, [&](size_t at, auto size) {
    int row = 1;
    while (row < rows && std::memcmp(top + row * rowBytes + at, top + at, size) == 0) ++row;
    rows = row;
  });
  return rows;
}

void DLXCopyDown(uint8_t* top, ptrdiff_t rowBytes, size_t bytes, int rows) {
  ForEachPiece(bytes, [=](size_t at, auto size) {
    std::array<uint8_t, size> piece;
    std::memcpy(piece.data(), top + at, size);
    for (int row = 1; row < rows; ++row) std::memcpy(top + row * rowBytes + at, piece.data(), size);
  });
}

}  // namespace inkcount
