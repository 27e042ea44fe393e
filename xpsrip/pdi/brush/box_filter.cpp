// One loop serves the plain and the weighted filter.
#include "xpsrip/pdi/brush/box_filter.h"

#include <algorithm>

namespace inkcount {
namespace {

// The cells along an axis of `length` samples. The last may overhang by half a step.
size_t CellCount(size_t length, uint32_t cell, uint32_t step) {
  // For length 10, cell 4 and step 4, reach is 16 and (16 - 4) / 4 = 3 cells start at 0, 4 and 8;
  // the last overhangs by 2. At length 9 the third cell is dropped. Testing reach against cell
  // keeps the unsigned subtraction from wrapping.
  const size_t reach = length + step + step / 2;
  return step != 0 && reach > cell ? (reach - cell) / step : 0;
}

template <typename Weight>
bool FilterRow(const PDIBoxFilter& filter, std::span<uint8_t> out, const PDIBoxFilterSource& source, uint32_t offset,
               Weight weight) {
  // The offset test also turns away a stride of zero, before the division by it below.
  if (filter.divisor == 0 || offset >= source.stride || filter.cellHeight > source.rows.size()) return false;
  const size_t count = std::min(CellCount(source.width, filter.cellWidth, filter.stepX), out.size() / source.stride);
  uint8_t last = 0;
  for (size_t cell = 0; cell < count; ++cell) {
    uint64_t sum = 0;
    for (size_t r = 0; r < filter.cellHeight; ++r) {
      for (size_t c = 0; c < filter.cellWidth; ++c) {
        const size_t column = cell * filter.stepX + c;
        // For width 10, the cell at column 8 with width 4 reads columns 8, 9, 9, 9 in each of its
        // rows.
        if (column < source.width) last = source.rows[r][column * source.stride + offset];
        // Widened first, because a 32-bit weight times a byte can exceed 32 bits.
        sum += uint64_t{last} * weight(r * filter.cellWidth + c);
      }
    }
    // The quotient is truncated: 10 + 20 + 30 + 41 = 101 over 4 gives 25. To fit a byte, the
    // divisor must be no smaller than the sum of the weights, or the cell's area for plain sums.
    out[cell * source.stride + offset] = static_cast<uint8_t>(sum / filter.divisor);
  }
  return true;
}

}  // namespace

bool PDIBoxFilterRow(const PDIBoxFilter& filter, std::span<uint8_t> out, const PDIBoxFilterSource& source,
                     uint32_t offset) {
  return FilterRow(filter, out, source, offset, [](size_t) { return 1u; });
}

bool PDIBoxFilterRowWeighted(const PDIBoxFilter& filter, std::span<uint8_t> out, const PDIBoxFilterSource& source,
                             uint32_t offset) {
  // Guarantees that every index FilterRow forms has a weight.
  if (filter.weights.size() != size_t{filter.cellWidth} * filter.cellHeight) return false;
  return FilterRow(filter, out, source, offset, [&](size_t i) { return filter.weights[i]; });
}

size_t PDIBoxFilterRows(const PDIBoxFilter& filter, std::span<const std::span<uint8_t>> outRows,
                        const PDIBoxFilterSource& source) {
  const auto filterRow = filter.weights.empty() ? PDIBoxFilterRow : PDIBoxFilterRowWeighted;
  // CellCount lets the last cell overhang, but FilterRow does not allow this downwards. With 10
  // rows, height 4 and step 4 it counts 3, the third window has only 2 rows left, and the result
  // is 2.
  const size_t count = std::min(CellCount(source.rows.size(), filter.cellHeight, filter.stepY), outRows.size());
  for (size_t row = 0; row < count; ++row) {
    PDIBoxFilterSource window = source;
    // The start is capped because a short cell with a long step can begin beyond the last row.
    window.rows = source.rows.subspan(std::min(row * filter.stepY, source.rows.size()));
    for (uint32_t offset = 0; offset < source.stride; ++offset) {
      if (!filterRow(filter, outRows[row], window, offset)) return row;
    }
  }
  return count;
}

}  // namespace inkcount
