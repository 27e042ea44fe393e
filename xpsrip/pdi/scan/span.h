// Runs of pixels, the currency between the scan converter, the clip and the span merger.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "xpsrip/base/box.h"
#include "xpsrip/base/function_ref.h"
#include "xpsrip/pdi/error.h"

namespace inkcount {

// The columns x0 to x1, both included.
struct PDISpan {
  int32_t x0 = 0;
  int32_t x1 = 0;

  friend bool operator==(PDISpan, PDISpan) = default;
};

// The rows y0 to y1, both included, which all have the same spans: at least one, from left to right, none touching.
struct PDIRows {
  int32_t y0 = 0;
  int32_t y1 = 0;
  std::span<const PDISpan> spans;
};

// Of spans that lie from left to right, those that end in column x or beyond it. Most rows of a clip have one span,
// and where the first ends there or further right there is nothing to search.
inline std::span<const PDISpan> PDISpansFrom(std::span<const PDISpan> spans, int32_t x) {
  if (spans.empty() || spans.front().x1 >= x) return spans;
  return {std::partition_point(spans.begin() + 1, spans.end(), [x](PDISpan span) { return span.x1 < x; }), spans.end()};
}

// Gets rows from top to bottom.
using PDIRowSink = FunctionRef<PDIError(const PDIRows&)>;

// No device is wider or taller, which keeps every product of the scan within 64 bits.
inline constexpr int32_t kPDIMaxDeviceSize = 1 << 22;

}  // namespace inkcount
