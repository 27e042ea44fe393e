// Dash patterns.
#include "xpsrip/pdi/stroke/line_style.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace inkcount {

PDIError PDIDashPattern::Set(std::span<const float> lengths, float phase, PDIDashMode mode) {
  Clear();
  // An infinite length lasts as long as any line can; its sum with the others must stay finite.
  constexpr double kLongest = std::numeric_limits<float>::max();
  const size_t repeats = lengths.size() % 2 == 0 ? 1 : 2;
  if (!ends_.Reserve(lengths.size() * repeats)) return PDIError::kOutOfMemory;
  double sum = 0;
  for (size_t i = 0; i < repeats; ++i) {
    for (float length : lengths) ends_.pushReserved(sum += std::min<double>(std::abs(length), kLongest));
  }
  mode_ = lengths.empty() && mode == PDIDashMode::kFitSegments ? PDIDashMode::kVertexDots : mode;
  if (sum == 0 || !std::isfinite(sum)) {
    ends_.clear();
    return PDIError::kOk;
  }
  count_ = lengths.size();
  phase_ = std::isfinite(phase) ? std::fmod(phase, sum) : 0;
  if (phase_ < 0) phase_ += sum;
  return PDIError::kOk;
}

void PDIDashPattern::Clear() {
  ends_.clear();
  count_ = 0;
  phase_ = 0;
  mode_ = PDIDashMode::kAlongPath;
}

}  // namespace inkcount
