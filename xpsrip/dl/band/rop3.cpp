// The 256 raster-operation kernels. Each is one loop around its truth table, which the compiler reduces to a few
// logical instructions; the rare codes need no more, and the common ones never get here (see word_row.h).
#include "xpsrip/dl/band/rop3.h"

#include <cstddef>
#include <utility>

namespace inkcount {
namespace {

constexpr uint32_t Select(uint32_t condition, uint32_t whereSet, uint32_t whereClear) {
  return (condition & whereSet) | (~condition & whereClear);
}

// The function of D alone that two adjacent entries of a truth table describe.
constexpr uint32_t OfDestination(unsigned entries, uint32_t d) {
  return Select(d, (entries & 2) ? ~0u : 0u, (entries & 1) ? ~0u : 0u);
}

template <uint8_t Code>
void Kernel(const Rop3Rows& operands) {
  const Rop3Rows rows = operands;  // A copy, which the stores below cannot alias.
  for (int i = 0; i < rows.count; ++i) {
    uint32_t p = 0;
    uint32_t s = 0;
    if constexpr (Rop3(Code).usesPattern()) p = rows.pattern[i];
    if constexpr (Rop3(Code).usesSource()) s = rows.source[i];
    const uint32_t d = rows.destination[i];
    const uint32_t result = Select(p, Select(s, OfDestination(Code >> 6, d), OfDestination(Code >> 4, d)),
                                   Select(s, OfDestination(Code >> 2, d), OfDestination(Code, d)));
    rows.destination[i] = Select(rows.mask[i], result, d);
  }
}

template <size_t... Codes>
constexpr std::array<Rop3Kernel, sizeof...(Codes)> MakeKernels(std::index_sequence<Codes...>) {
  return {Kernel<Codes>...};
}

}  // namespace

constinit const std::array<Rop3Kernel, 256> Rop3KernelTable = MakeKernels(std::make_index_sequence<256>());

}  // namespace inkcount
