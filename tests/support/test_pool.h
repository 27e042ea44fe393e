// A pool that fails the test if anything is left in it, and that can refuse chosen allocations.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "xpsrip/pm/pool.h"

namespace inkcount {

class TestPool : public PMPool {
 public:
  explicit TestPool(size_t limit = kJobLimit) : PMPool(limit) { setAdmitFn(Admit, this); }
  ~TestPool();

  // Allocations are numbered from 0, starting with the next one.
  void FailOnce(uint64_t n) { Refuse(n, attempts_ + n); }
  // As FailOnce, but the attempts that follow a reclaim are refused too, so that the request fails for good.
  void FailRequest(uint64_t n) {
    FailOnce(n);
    refusesRetries_ = true;
  }
  void FailFrom(uint64_t n) { Refuse(n, UINT64_MAX); }
  void StopFailing() { firstRefused_ = UINT64_MAX; }

  uint64_t attempts() const { return attempts_; }
  // The most that was in use, or asked for on top: a block that grows counts at its old and its new size.
  size_t peak() const { return peak_; }
  bool refusedAny() const { return refusal_.line != 0; }
  std::string lastRefusal() const {
    return refusedAny() ? std::string("refused at ") + refusal_.module + ":" + std::to_string(refusal_.line)
                        : "nothing refused";
  }

 private:
  void Refuse(uint64_t n, uint64_t last) {
    firstRefused_ = attempts_ + n;
    lastRefused_ = last;
    refusesRetries_ = false;
  }

  static bool Admit(void* argument, size_t size, CallSite site) {
    auto& pool = *static_cast<TestPool*>(argument);
    const uint64_t attempt = pool.attempts_++;
    pool.peak_ = std::max(pool.peak_, pool.inUse() + size);
    if (attempt < pool.firstRefused_) return true;
    if (attempt == pool.firstRefused_) {
      pool.refusal_ = site;
      pool.refusedSize_ = size;
      pool.failuresBefore_ = pool.failures();
    }
    const bool isRetry =
        pool.failures() == pool.failuresBefore_ && size == pool.refusedSize_ && site.line == pool.refusal_.line;
    return attempt > pool.lastRefused_ && !(pool.refusesRetries_ && isRetry);
  }

  uint64_t attempts_ = 0;
  size_t peak_ = 0;
  uint64_t firstRefused_ = UINT64_MAX;
  uint64_t lastRefused_ = UINT64_MAX;
  bool refusesRetries_ = false;
  CallSite refusal_;
  size_t refusedSize_ = 0;
  uint64_t failuresBefore_ = 0;
};

// Runs `work(pool)` with allocations refused from the Nth on, for every N, until a run needs none of the refused ones.
template <typename Work>
void ForEachAllocationFailure(Work work) {
  for (uint64_t n = 0;; ++n) {
    SCOPED_TRACE("failing from allocation " + std::to_string(n));
    TestPool pool;
    pool.FailFrom(n);
    work(pool);
    if (!pool.refusedAny() || testing::Test::HasFailure()) return;
  }
}

}  // namespace inkcount
