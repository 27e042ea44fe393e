// The loops are compiled for a few fixed sizes, so that a short row moves without a call.
#include "xpsrip/dl/group/pixel_row.h"

#include <array>
#include <type_traits>

namespace inkcount {
namespace {

// Covers the bytes with pieces of one size, of which the last may overlap, and calls visit(offset, size) for each.
template <size_t Size = 16, typename Visit>
void ForEachPiece(size_t bytes, Visit visit) {
  if constexpr (Size > 0) {
    if (bytes < Size) return ForEachPiece<Size / 2>(bytes, visit);
    for (size_t at = 0; at < bytes; at += Size)
      visit(std::min(at, bytes - Size), std::integral_constant<size_t, Size>());
  }
}

}  // namespace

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
