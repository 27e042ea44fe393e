// The table of a page's primitives that is printed when the page is finished.
#pragma once

#include <array>
#include <cstdint>

#include "xpsrip/base/status.h"

namespace inkcount {

class DLPageStatistics {
 public:
  enum class Primitive { kSpan, kRect, kTrapezoid, kMask, kImage, kErase };
  enum class Paint { kSolid, kShading, kPattern, kBlack };

  void Count(Primitive primitive, Paint paint) { ++counts_[ToNumber(primitive)][ToNumber(paint)]; }

  // Numbers the page, counting over all jobs of the process, and prints its table to standard output in one write, so
  // that the tables of two threads do not mingle.
  void Print() const;

 private:
  using Row = std::array<uint64_t, 4>;

  std::array<Row, 6> counts_{};
};

}  // namespace inkcount
