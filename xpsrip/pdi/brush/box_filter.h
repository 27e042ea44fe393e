// Reduces rows of 8-bit samples by averaging rectangular cells, optionally weighted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace inkcount {

struct PDIBoxFilter {
  uint32_t divisor = 1;  // Of a cell's sum.
  uint32_t cellWidth = 1;
  uint32_t cellHeight = 1;
  uint32_t stepX = 1;                      // Source columns between the starts of neighbouring cells.
  uint32_t stepY = 1;                      // Source rows between the starts of neighbouring output rows.
  std::span<const uint32_t> weights = {};  // Empty for plain sums, else cellWidth x cellHeight, row by row.
};

// Rows of `width` pixels of `stride` one-byte components.
struct PDIBoxFilterSource {
  std::span<const uint8_t* const> rows;
  uint32_t width = 0;
  uint32_t stride = 1;
};

// Filters the component at `offset` of the first cellHeight source rows into the same component of `out`, whose size
// limits the number of samples. A cell that reaches past the right edge repeats the last byte read. False, with nothing
// written, when the cells reach past the last source row or the filter is malformed.
bool PDIBoxFilterRow(const PDIBoxFilter& filter, std::span<uint8_t> out, const PDIBoxFilterSource& source,
                     uint32_t offset);
bool PDIBoxFilterRowWeighted(const PDIBoxFilter& filter, std::span<uint8_t> out, const PDIBoxFilterSource& source,
                             uint32_t offset);

// Filters every component into as many of the output rows as the source rows allow, and returns how many it made.
size_t PDIBoxFilterRows(const PDIBoxFilter& filter, std::span<const std::span<uint8_t>> outRows,
                        const PDIBoxFilterSource& source);

}  // namespace inkcount
