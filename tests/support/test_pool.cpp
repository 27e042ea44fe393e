/*
 * Checks for leaks as a pool is destroyed, naming the last refused allocation.
 */
#include "tests/support/test_pool.h"

namespace inkcount {

TestPool::~TestPool() { EXPECT_EQ(inUse(), 0u) << "bytes leaked; " << lastRefusal(); }

}  // namespace inkcount
