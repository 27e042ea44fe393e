#include "xpsrip/pm/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace inkcount {
namespace {

// A block whose two ends hold a mark, which a neighbour or a tag that overlaps it would spoil. A block of up to a
// megabyte is marked throughout, so that a zeroed one that the heap failed to clear shows it.
struct MarkedBlock {
  uint8_t* bytes = nullptr;
  size_t size = 0;
  uint8_t mark = 0;

  std::span<uint8_t> head() const { return {bytes, std::min<size_t>(size, 256)}; }
  std::span<uint8_t> tail() const { return std::span(bytes, size).last(head().size()); }
  std::span<uint8_t> marked() const { return size <= (1 << 20) ? std::span(bytes, size) : head(); }
  std::span<uint8_t> markedEnd() const { return size <= (1 << 20) ? std::span(bytes, 0) : tail(); }
  bool Holds(std::span<uint8_t> part) const { return std::ranges::count(part, mark) == std::ssize(part); }
};

TEST(Heap, BlocksOfAllSizesStayApartAndKeepTheirContent) {
  PMHeap heap;
  std::mt19937 random(1);
  std::vector<MarkedBlock> blocks(300);
  for (int step = 0; step < 20000; ++step) {
    MarkedBlock& block = blocks[random() % blocks.size()];
    ASSERT_TRUE(block.Holds(block.head()) && block.Holds(block.tail())) << step;
    if (block.bytes && random() % 2) {
      heap.Free(block.bytes, block.size);
      block = {};
      continue;
    }
    const size_t scale = step % 20 == 0 ? PMHeap::kLargeBlock * 5 / 4 : size_t{8} << random() % 14;
    const size_t size = random() % scale, kept = std::min(block.head().size(), size);
    const bool zeroed = !block.bytes && random() % 3 == 0;
    void* bytes = block.bytes ? heap.Resize(block.bytes, block.size, size)
                  : zeroed    ? heap.AllocateZeroed(size)
                              : heap.Allocate(size);
    ASSERT_TRUE(bytes && reinterpret_cast<uintptr_t>(bytes) % kPMAlignment == 0);
    ASSERT_TRUE(block.Holds({static_cast<uint8_t*>(bytes), kept})) << step;

    block = {static_cast<uint8_t*>(bytes), size, static_cast<uint8_t>(step | 1)};
    for (const std::span<uint8_t> part : {block.marked(), block.markedEnd()}) {
      if (zeroed) {
        ASSERT_EQ(std::ranges::count(part, 0), std::ssize(part)) << step;
      }
      std::ranges::fill(part, block.mark);
    }
  }
  for (const MarkedBlock& block : blocks) {
    if (block.bytes) heap.Free(block.bytes, block.size);
  }
}

TEST(Heap, FreedNeighboursJoinAndABlockGrowsIntoThem) {
  PMHeap heap;
  void* blocks[4];
  for (void*& block : blocks) block = heap.Allocate(1000);
  for (const int index : {0, 2, 1}) heap.Free(blocks[index], 1000);
  EXPECT_EQ(heap.Allocate(2000), blocks[0]);
  EXPECT_EQ(heap.Resize(blocks[0], 2000, 3000), blocks[0]);
  EXPECT_NE(heap.Resize(blocks[0], 3000, 4000), blocks[0]);
}

// Fresh memory is known to be clear, and the heap must not lose track of what it wrote before: the memory that a block
// grew into, or a small block that it kept aside when freed and hands out again for the same size.
TEST(Heap, AZeroedBlockIsClearWhereTheHeapWroteBefore) {
  struct Case {
    size_t first, grown, zeroed;
  };
  for (const Case c : {Case{100, 5000, 6000}, Case{100, 100, 100}}) {
    PMHeap heap;
    auto* written = static_cast<uint8_t*>(heap.Resize(heap.Allocate(c.first), c.first, c.grown));
    std::fill_n(written, c.grown, 0xEE);
    heap.Free(written, c.grown);
    auto* zeroed = static_cast<uint8_t*>(heap.AllocateZeroed(c.zeroed));
    ASSERT_EQ(zeroed, written) << c.zeroed;
    EXPECT_EQ(std::count(zeroed, zeroed + c.zeroed, 0), static_cast<ptrdiff_t>(c.zeroed)) << c.zeroed;
    heap.Free(zeroed, c.zeroed);
  }
}

// Only so much is kept aside by size: the rest of many small blocks joins up and serves a large request, rather than
// fresh memory beyond them.
TEST(Heap, ManyFreedSmallBlocksStillServeALargeOne) {
  PMHeap heap;
  std::vector<uintptr_t> addresses;
  for (int i = 0; i < 1000; ++i) {
    void* block = heap.Allocate(200);
    ASSERT_NE(block, nullptr);
    addresses.push_back(reinterpret_cast<uintptr_t>(block));
  }
  for (const uintptr_t address : addresses) heap.Free(reinterpret_cast<void*>(address), 200);
  void* large = heap.Allocate(50000);
  const auto [lowest, highest] = std::ranges::minmax(addresses);
  EXPECT_GE(reinterpret_cast<uintptr_t>(large), lowest);
  EXPECT_LE(reinterpret_cast<uintptr_t>(large) + 50000, highest + 200);
  heap.Free(large, 50000);
}

TEST(Heap, ALargeBlockOutlivesARefusalToGrow) {
  PMHeap heap;
  EXPECT_EQ(heap.Allocate(PTRDIFF_MAX), nullptr);
  auto* block = static_cast<uint8_t*>(heap.Allocate(PMHeap::kLargeBlock));
  block[PMHeap::kLargeBlock - 1] = 7;
  EXPECT_EQ(heap.Resize(block, PMHeap::kLargeBlock, PTRDIFF_MAX), nullptr);
  block = static_cast<uint8_t*>(heap.Resize(block, PMHeap::kLargeBlock, 3 * PMHeap::kLargeBlock));
  EXPECT_EQ(block[PMHeap::kLargeBlock - 1], 7);
  heap.Free(block, 3 * PMHeap::kLargeBlock);
}

}  // namespace
}  // namespace inkcount
