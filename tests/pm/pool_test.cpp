/*
 * Checks how a pool answers requests that don't fit: it refuses them, at once or after running the
 * registered reclaim handlers to get memory back. The Cache objects of a test note their calls in
 * one shared vector, whose order and length show which handlers ran and how often. The pool's own
 * counters show the failures and passes.
 */
#include "xpsrip/pm/pool.h"

#include <gmock/gmock.h>

#include <vector>

#include "tests/support/test_pool.h"
#include "xpsrip/base/checked.h"

namespace inkcount {
namespace {

using testing::ElementsAre;

// A cache of one block, which notes when it is asked to give that up.
struct Cache {
  // A size of 0 makes a cache with nothing to give up, whose handler returns false. The pool hands
  // this back to Reclaim, so a Cache must stay at its address while the pool may still call it.
  Cache(PMPool& pool, PMSlot inSlot, size_t size, std::vector<PMSlot>& inCalls)
      : slot(inSlot), block(size ? PMAlloc(pool, size) : nullptr), calls(inCalls) {
    PMRegisterReclaim(pool, slot, Reclaim, this);
  }
  ~Cache() { PMFree(block); }

  static bool Reclaim(void* argument, PMFlags) {
    auto& cache = *static_cast<Cache*>(argument);
    cache.calls.push_back(cache.slot);
    PMFree(cache.block);
    // True tells the pool that something was freed. Clearing the pointer keeps the destructor from
    // freeing the block again.
    return std::exchange(cache.block, nullptr) != nullptr;
  }

  PMSlot slot;
  void* block;
  std::vector<PMSlot>& calls;
};

TEST(Pool, StaysBelowItsLimit) {
  TestPool pool(1000);
  void* block = PMAlloc(pool, 999);
  ASSERT_NE(block, nullptr);
  // 999 + 1 would reach the limit of 1000, and use has to stay below it.
  EXPECT_EQ(PMAlloc(pool, 1), nullptr);
  EXPECT_EQ(PMReallocRetry(pool, block, 1000), nullptr);
  block = PMReallocRetry(pool, block, 10);
  EXPECT_EQ(pool.inUse(), 10u);
  EXPECT_EQ(pool.failures(), 2u);
  EXPECT_EQ(PMReallocRetry(pool, block, 0), nullptr);
}

TEST(Pool, RefusesAbsurdSizes) {
  TestPool job;
  EXPECT_EQ(PMAlloc(job, size_t{2} << 30), nullptr);
  // The product is 65536 more than 2^32, so in 32 bits it would wrap to a modest 65536.
  EXPECT_EQ(zcalloc(&job, 0x10001, 0x10000), nullptr);
  TestPool unlimited(PMPool::kNoLimit);
  EXPECT_EQ(PMAlloc(unlimited, kSizeOverflow), nullptr);
}

TEST(Pool, ReclaimsInSlotOrderUntilTheRequestFits) {
  TestPool pool(1000);
  std::vector<PMSlot> calls;
  Cache color(pool, PMSlot::kColorManager, 300, calls);
  Cache input(pool, PMSlot::kInputDirectory, 500, calls);
  Cache fonts(pool, PMSlot::kFontCache, 100, calls);
  Cache latecomer(pool, PMSlot::kFontCache, 0, calls);

  EXPECT_EQ(PMAlloc(pool, 400, PMFlag::kNoReclaim), nullptr);
  void* block = PMAlloc(pool, 400);
  EXPECT_NE(block, nullptr);
  // With 900 bytes in use, the fonts' 100 leave 800, still too many for another 400. The input's
  // 500 then leave 300, the request fits, and the colour cache is not asked.
  EXPECT_THAT(calls, ElementsAre(PMSlot::kFontCache, PMSlot::kInputDirectory));
  EXPECT_EQ(fonts.block, nullptr);
  PMFree(block);
}

TEST(Pool, RestsAfterFiveFruitlessPassesUntilSomethingIsFreed) {
  TestPool pool(1000);
  std::vector<PMSlot> calls;
  Cache empty(pool, PMSlot::kFontCache, 0, calls);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(PMAlloc(pool, 2000), nullptr);
  EXPECT_EQ(calls.size(), 5u);
  // Freeing a single byte is enough to allow passes again, so the next failure adds a sixth call.
  PMFree(PMAlloc(pool, 1));
  EXPECT_EQ(PMAlloc(pool, 2000), nullptr);
  EXPECT_EQ(calls.size(), 6u);
}

TEST(Pool, AHandlerThatAllocatesStartsNoSecondPass) {
  TestPool pool(1000);
  PMRegisterReclaim(
      pool, PMSlot::kPathStore,
      [](void* self, PMFlags) { return PMAlloc(*static_cast<PMPool*>(self), 2000) != nullptr; }, &pool);
  EXPECT_EQ(PMAlloc(pool, 2000), nullptr);
  EXPECT_EQ(pool.passes(), 1u);
}

TEST(Pool, NotifiesOfAFinalFailureUnlessForbidden) {
  static int notified;
  notified = 0;
  TestPool pool(1000);
  pool.setNotifyFn([] { ++notified; });
  // A request for nothing returns null but is no failure to notify of.
  EXPECT_EQ(PMAllocNotify(pool, 0), nullptr);
  EXPECT_EQ(PMAllocNotify(pool, 2000, PMFlag::kNoNotify), nullptr);
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(PMAllocNotify(pool, 2000), nullptr);
  EXPECT_EQ(notified, 1);
}

}  // namespace
}  // namespace inkcount
