// The sample document when memory runs short: every page gives exactly its counts or is refused, and nothing leaks.
#include <gtest/gtest.h>

#include "tests/support/render_xps.h"
#include "tests/support/sample_document.h"
#include "tests/support/test_pool.h"

namespace inkcount {
namespace {

XPSPageRequest Request(int page) { return {.pageIndex = page, .reduceShift = 3}; }

// The reference run, with no failures asked of the pool. A page that cannot be counted is stored
// with zero ink, which SetUp rejects.
struct Sample {
  Sample() {
    TestPool pool;
    TestXpsJob job(pool, package);
    // Read before any page is counted, so it covers the opening alone.
    allocationsToOpen = pool.attempts();
    for (int page = 0; page < SamplePageCount(); ++page)
      counts.push_back(job.Count(Request(page)).value_or(PageCounts()));
    log = job.log();
  }

  const std::string package = MakeZip(SampleDocument());
  std::vector<PageCounts> counts;
  uint64_t allocationsToOpen;
  std::string log;
};

class Memory : public testing::Test {
 protected:
  void SetUp() override {
    for (const PageCounts& counts : sample_.counts) ASSERT_GT(counts.inked, 0u) << sample_.log;
  }

  // Tells whether the page was counted.
  bool ExpectRightOrRefused(TestXpsJob& job, int page, const TestPool& pool) const {
    // An empty result passes as a refusal; a count that differs from the reference in any way does
    // not.
    const std::optional<PageCounts> counts = job.Count(Request(page));
    EXPECT_TRUE(!counts || counts == sample_.counts[page]) << "page " << page << ", " << pool.lastRefusal() << "\n"
                                                           << job.log();
    return counts.has_value();
  }

  const Sample sample_;
};

using Refusal = void (TestPool::*)(uint64_t n);
// The parameter is the TestPool method that arms the failure, called with the number n of the
// allocation.
class Allocation : public Memory, public testing::WithParamInterface<Refusal> {};

TEST_P(Allocation, FailsWhileThePackageIsOpened) {
  for (uint64_t n = 0; n < sample_.allocationsToOpen && !HasFailure(); ++n) {
    TestPool pool;
    (pool.*GetParam())(n);
    TestXpsJob job(pool, sample_.package);
    pool.StopFailing();
    // These two depend on all three levels of tickets between them.
    ExpectRightOrRefused(job, 0, pool);
    ExpectRightOrRefused(job, SamplePageCount() - 2, pool);
  }
  RecordProperty("points", std::to_string(sample_.allocationsToOpen));
}

// Each run has a job of its own, since a second request would find fonts, profiles and links in the caches.
TEST_P(Allocation, FailsWhileAPageIsRendered) {
  uint64_t points = 0;
  for (int page = 0; page < SamplePageCount(); ++page) {
    // Tries n = 0, 1, 2 and so on until a run meets no refusal. If that first happens at n = 3,
    // the page had 3 points of failure, and points grows by 3.
    for (uint64_t n = 0; !HasFailure(); ++n, ++points) {
      TestPool pool;
      TestXpsJob job(pool, sample_.package);
      (pool.*GetParam())(n);
      const bool counted = ExpectRightOrRefused(job, page, pool);
      if (!pool.refusedAny()) break;
      pool.StopFailing();
      // The same job is asked again, to show that a refusal leaves nothing behind that would
      // falsify a later count.
      if (!counted) ExpectRightOrRefused(job, page, pool);
    }
  }
  RecordProperty("points", std::to_string(points));
}

std::string NameOf(const testing::TestParamInfo<Refusal>& refusal) {
  // Paired by position with the Values below, so both lists must keep the same order.
  return std::array{"UntilReclaim", "Once", "FromThenOn"}[refusal.index];
}
INSTANTIATE_TEST_SUITE_P(Every, Allocation,
                         testing::Values(&TestPool::FailOnce, &TestPool::FailRequest, &TestPool::FailFrom), NameOf);

TEST_F(Memory, FallingLimitsAreMetByReclaiming) {
  int rescuedPages = 0;
  // Lowers the limit by a 24th, from 2097152 to 2009771 and onwards, until no page can be counted.
  for (size_t limit = 2 << 20, counted = 1; counted > 0 && !HasFailure(); limit -= limit / 24) {
    SCOPED_TRACE(limit);
    TestPool pool(limit);
    TestXpsJob job(pool, sample_.package);
    counted = 0;
    for (int page = 0; page < SamplePageCount(); ++page) {
      const uint32_t passes = pool.passes();
      if (!ExpectRightOrRefused(job, page, pool)) continue;
      ++counted;
      // Adds 1 for a page that was counted although the pool's passes rose meanwhile.
      rescuedPages += pool.passes() > passes;
    }
  }
  EXPECT_GT(rescuedPages, 0);
}

TEST_F(Memory, IsFlatOverAThousandRequests) {
  TestPool pool;
  TestXpsJob job(pool, sample_.package);
  std::vector<size_t> inUse;
  for (int requests = 0; requests < 1000;) {
    for (int page = 0; page < SamplePageCount(); ++page, ++requests) ASSERT_TRUE(ExpectRightOrRefused(job, page, pool));
    ASSERT_FALSE(job.Count(Request(SamplePageCount())));
    inUse.push_back(pool.inUse());
  }
  // Compared with the second round, since the first still fills the caches. This needs two rounds,
  // hence a sample of fewer than 1000 pages.
  EXPECT_EQ(inUse.back(), inUse[1]);
  RecordProperty("bytes", std::to_string(inUse.back()));
}

}  // namespace
}  // namespace inkcount
