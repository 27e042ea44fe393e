// The work that a job has done, counted against a limit as the pool counts its bytes.
//
// A few kilobytes of markup can ask for hours: a thousand translucent copies of the page, each drawn by a thousand
// tiles. Bounds on the single things don't help, since they multiply, and a clock would make a page's fate depend on
// the load of the machine. So every loop whose length a document decides charges steps, by the prices in work_costs.h.
#pragma once

#include <cstdint>

namespace inkcount {

class PMWorkMeter {
 public:
  static constexpr uint64_t kNoLimit = UINT64_MAX;

  uint64_t limit() const { return limit_; }
  void setLimit(uint64_t limit) { limit_ = limit; }

  uint64_t spent() const { return spent_; }
  bool exhausted() const { return spent_ > limit_; }
  void Restart() { spent_ = 0; }

  // For inner loops, which cannot fail; some loop around them soon finds the meter exhausted.
  void Charge(uint64_t steps) { spent_ += steps; }
  // False when the work is to be given up.
  [[nodiscard]] bool Spend(uint64_t steps) { return Charge(steps), !exhausted(); }

 private:
  uint64_t limit_ = kNoLimit;
  uint64_t spent_ = 0;
};

}  // namespace inkcount
