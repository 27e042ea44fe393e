// Small operations on rows of interleaved pixels, which all colour sources of a group share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace inkcount {

// Continues the first `period` bytes of a row up to `size` bytes.
inline void DLXRepeat(uint8_t* row, size_t period, size_t size) {
  for (size_t done = period; done < size; done *= 2) std::memcpy(row + done, row, std::min(done, size - done));
}

// These two go down a plane from `top`, over `rows` rows of a few `bytes` each. The first tells how many of them in
// succession equal the top one, itself included; the second makes all of them so.
int DLXEqualRows(const uint8_t* top, ptrdiff_t rowBytes, size_t bytes, int rows);
void DLXCopyDown(uint8_t* top, ptrdiff_t rowBytes, size_t bytes, int rows);

}  // namespace inkcount
