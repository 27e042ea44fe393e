#include "tests/fuzz/harness.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "tests/support/render_xps.h"
#include "tests/support/test_pool.h"

namespace inkcount {
namespace {

constexpr size_t kPoolLimit = 256 << 20;
// So low that an input which runs into the time-out has found a loop that charges too little.
constexpr uint64_t kWorkLimit = 50'000'000;

void Require(bool holds, const char* fault, const TestPool& pool) {
  if (holds) return;
  std::fprintf(stderr, "%s; %s\n", fault, pool.lastRefusal().c_str());
  std::abort();
}

}  // namespace

void Exercise(const std::string& package, const std::string& input, int pageCount, int reduceShift) {
  std::vector<std::optional<PageCounts>> expected;
  TestPool pool(kPoolLimit);
  pool.work().setLimit(kWorkLimit);
  {
    TestXpsJob job(pool, package);
    for (int page = 0; page < pageCount; ++page)
      expected.push_back(job.Count({.pageIndex = page, .reduceShift = reduceShift}));
  }
  Require(pool.inUse() == 0, "the job leaks", pool);

  constexpr size_t kShare = 4;
  const size_t dice = std::hash<std::string>()(input);
  if (dice % kShare != 0 || pool.failures() > 0) return;
  pool.FailRequest(dice / kShare % pool.attempts());
  {
    TestXpsJob job(pool, package);
    for (int page = pageCount - 1; page >= 0; --page) {
      const std::optional<PageCounts> counts = job.Count({.pageIndex = page, .reduceShift = reduceShift});
      Require(!counts || !expected[page] || counts == expected[page], "the counts differ", pool);
    }
  }
  Require(pool.inUse() == 0, "the job leaks", pool);
}

}  // namespace inkcount
