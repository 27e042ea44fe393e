/*
 * Puts a header with the pool and the size in front of each block, so that a block can be freed or
 * resized by its address alone. Requests end in TryResize, which checks the limit and the admit
 * function before it asks the heap. If that fails, the reclaim handlers run in turn, with a new
 * attempt after each one that reports freeing something. A failed attempt changes neither the old
 * block nor inUse_.
 */
#include "xpsrip/pm/pool.h"

#include "xpsrip/base/checked.h"
#include "xpsrip/base/scope_guard.h"
#include "xpsrip/base/status.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {

class PMAllocator {
 public:
  explicit PMAllocator(PMPool& pool) : pool_(pool) {}

  // A fresh block is zeroed when asked; a resized one never is.
  void* Resize(void* block, size_t size, PMFlags flags, CallSite site, bool zeroed = false) {
    void* resized = TryResize(block, size, site, zeroed);
    if (!resized && !flags.has(PMFlag::kNoReclaim)) resized = ReclaimAndResize(block, size, flags, site, zeroed);
    if (!resized) ++pool_.failures_;
    return resized;
  }

  static void Free(void* block) {
    Header* header = HeaderOf(block);
    PMPool& pool = *header->pool;
    pool.inUse_ -= header->size;
    PMAllocator(pool).NoteFree();
    pool.heap_.Free(header, sizeof(Header) + header->size);
  }

  void Notify() {
    if (pool_.notifyFn_) pool_.notifyFn_();
  }

  PMPool::Reclaimer& reclaimer(PMSlot slot) { return pool_.reclaimers_[ToNumber(slot)]; }

 private:
  // The alignment makes the header a multiple of kPMAlignment long, so what follows it is aligned
  // as well as the heap's own block.
  struct alignas(kPMAlignment) Header {
    PMPool* pool;
    size_t size;
  };

  // After so many passes in vain, reclaim rests until something is freed.
  static constexpr uint32_t kMaxFruitlessPasses = 5;
  static constexpr size_t kMaxBlockSize = PTRDIFF_MAX - sizeof(Header);

  static Header* HeaderOf(void* block) { return static_cast<Header*>(block) - 1; }

  void* TryResize(void* block, size_t size, CallSite site, bool zeroed) {
    Header* old = block ? HeaderOf(block) : nullptr;
    // A resize is judged by the total it would leave. With a limit of 100 and 90 in use, 30 of
    // them in the old block, others is 60: a new size of 39 passes and 40 is refused.
    const size_t others = pool_.inUse_ - (old ? old->size : 0);
    if (size > kMaxBlockSize) return nullptr;
    if (pool_.limit_ != PMPool::kNoLimit && others + size >= pool_.limit_) return nullptr;
    if (pool_.admitFn_ && !pool_.admitFn_(pool_.admitArgument_, size, site)) return nullptr;

    const size_t bytes = sizeof(Header) + size;
    auto* header = static_cast<Header*>(old      ? pool_.heap_.Resize(old, sizeof(Header) + old->size, bytes)
                                        : zeroed ? pool_.heap_.AllocateZeroed(bytes)
                                                 : pool_.heap_.Allocate(bytes));
    if (!header) return nullptr;
    *header = {&pool_, size};
    pool_.inUse_ = others + size;
    pool_.work_.Charge(cost::Allocation(size));
    // A resize gives up the old block, so it counts as a free even when the block has grown.
    if (block) NoteFree();
    return header + 1;
  }

  void* ReclaimAndResize(void* block, size_t size, PMFlags flags, CallSite site, bool zeroed) {
    if (pool_.reclaiming_ || pool_.fruitless_ >= kMaxFruitlessPasses) return nullptr;
    const ScopedValue reclaiming(pool_.reclaiming_, true);
    ++pool_.passes_;
    for (const PMPool::Reclaimer& reclaimer : pool_.reclaimers_) {
      // A handler that freed nothing is not worth another attempt. The first attempt that succeeds
      // ends the pass, so the caches in later slots keep what they have.
      if (!reclaimer.handler || !reclaimer.handler(reclaimer.argument, flags)) continue;
      if (void* resized = TryResize(block, size, site, zeroed)) {
        pool_.fruitless_ = 0;
        return resized;
      }
    }
    ++pool_.fruitless_;
    return nullptr;
  }

  // What the handlers free during a pass does not count. Otherwise a pass that freed too little
  // would clear the count, and the limit on fruitless passes would never be reached.
  void NoteFree() {
    if (!pool_.reclaiming_) pool_.fruitless_ = 0;
  }

  PMPool& pool_;
};

void* PMAlloc(PMPool& pool, size_t size, PMFlags flags, CallSite site) {
  return PMAllocator(pool).Resize(nullptr, size, flags, site);
}

void* PMAllocZeroed(PMPool& pool, size_t size, PMFlags flags, CallSite site) {
  return PMAllocator(pool).Resize(nullptr, size, flags, site, /*zeroed=*/true);
}

void* PMAllocNotify(PMPool& pool, size_t size, PMFlags flags, CallSite site) {
  if (size == 0) return nullptr;
  void* block = PMAlloc(pool, size, flags, site);
  if (!block && !flags.has(PMFlag::kNoNotify)) PMAllocator(pool).Notify();
  return block;
}

void* PMReallocRetry(PMPool& pool, void* block, size_t size, PMFlags flags, CallSite site) {
  // Null with size 0 is not caught here: it goes on to Resize and yields a block of no bytes, not
  // null.
  if (block && size == 0) {
    PMFree(block);
    return nullptr;
  }
  return PMAllocator(pool).Resize(block, size, flags, site);
}

void PMFree(void* block) {
  if (block) PMAllocator::Free(block);
}

void PMRegisterReclaim(PMPool& pool, PMSlot slot, PMReclaimFn handler, void* argument) {
  auto& reclaimer = PMAllocator(pool).reclaimer(slot);
  if (!reclaimer.handler) reclaimer = {handler, argument};
}

void PMUnregisterReclaim(PMPool& pool, PMSlot slot) { PMAllocator(pool).reclaimer(slot) = {}; }

void* zcalloc(void* pool, unsigned items, unsigned size) {
  return PMAlloc(*static_cast<PMPool*>(pool), SizeProduct(items, size), PMFlag::kGeneral);
}

// The pool argument is not needed, since the block's header names its pool.
void zcfree(void*, void* block) { PMFree(block); }

}  // namespace inkcount
