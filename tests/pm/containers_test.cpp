/*
 * Exercises the counted references, the vector and the hash map that take their memory from a
 * pool. TestPool reports the bytes in use and can refuse requests, which shows whether objects are
 * freed and what a failed growth leaves behind. The hash map goes through the same random steps as
 * a std::map and has to agree with it.
 */
#include <gmock/gmock.h>

#include <map>
#include <random>

#include "tests/support/test_pool.h"
#include "xpsrip/pm/hash_map.h"
#include "xpsrip/pm/ref.h"
#include "xpsrip/pm/string.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {
namespace {

// Takes up room ahead of RefCounted in a Node, so that a pointer to that base differs from the
// address of the Node.
struct OtherBase {
  virtual ~OtherBase() = default;
  int padding = 0;
};

struct Node : OtherBase, RefCounted {
  explicit Node(Ref<Node> inParent = nullptr) : parent(std::move(inParent)) {}
  Ref<Node> parent;
};

TEST(Ref, FreesWithTheLastReferenceThroughAnyBase) {
  TestPool pool;
  Ref<Node> node = MakeRef<Node>(pool, MakeRef<Node>(pool));
  // The node released here owns the very reference being assigned, so its parent must be secured
  // before the old node goes.
  node = node->parent;
  EXPECT_EQ(pool.inUse(), sizeof(Node));

  Ref<RefCounted> base = node;
  EXPECT_EQ(node->refCount(), 2);
  EXPECT_TRUE(StaticRefCast<Node>(base) == node);
  node.reset();
  EXPECT_EQ(pool.inUse(), sizeof(Node));
}

TEST(PoolVector, KeepsItsElementsWhenGrowthFails) {
  ForEachAllocationFailure([](TestPool& pool) {
    // Has a count of 1 of its own, so the vector's references can't bring it to zero and free an
    // object on the stack.
    Node shared;
    PoolVector<Ref<Node>> nodes(pool);
    int pushed = 0;
    while (pushed < 100 && nodes.Push(Ref(&shared))) ++pushed;
    EXPECT_EQ(pushed < 100, pool.refusedAny());
    EXPECT_EQ(shared.refCount(), 1 + pushed);
    for (const Ref<Node>& node : nodes) EXPECT_TRUE(node == &shared);
  });
}

TEST(PoolVector, EditsLikeAVector) {
  TestPool pool;
  PoolVector<int> numbers(pool);
  // 1 2 3 becomes 1 9 2 3, then 1 9 2 3 0. Erasing the first leaves 9 2 3 0, which the refused
  // Resize must not disturb.
  ASSERT_TRUE(numbers.Assign(std::array{1, 2, 3}) && numbers.Insert(1, 9) && numbers.Resize(5));
  numbers.erase(numbers.begin());
  EXPECT_FALSE(numbers.Resize(kSizeOverflow));
  EXPECT_THAT(numbers, testing::ElementsAre(9, 2, 3, 0));
}

TEST(PoolHashMap, AgreesWithAStandardMap) {
  TestPool pool;
  PoolHashMap<PoolString, int> map(pool);
  std::map<std::string, int> model;
  std::mt19937 random(1);
  for (int step = 0; step < 5000; ++step) {
    const std::string key = std::to_string(random() % 300);
    const int* found = map.find(key);
    // The values are step numbers from 0 up, so -1 can stand for a missing key.
    ASSERT_EQ(found ? *found : -1, model.contains(key) ? model[key] : -1);
    if (step % 500 == 499) {
      const auto odd = [](const auto& entry) { return std::get<1>(entry) % 2; };
      EXPECT_EQ(map.eraseIf([](const auto& entry) { return entry.value % 2; }), std::erase_if(model, odd));
    } else if (found) {
      EXPECT_TRUE(map.erase(key));
      model.erase(key);
    } else {
      PoolString owned(pool);
      ASSERT_TRUE(owned.Assign(key) && map.Insert(std::move(owned), step));
      model[key] = step;
    }
  }
  EXPECT_EQ(map.size(), model.size());
}

}  // namespace
}  // namespace inkcount
