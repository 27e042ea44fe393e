// The job's memory pool: it counts the bytes in use against a limit and, when a request cannot be met, asks the job's
// caches to give memory back before it fails.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "xpsrip/base/call_site.h"
#include "xpsrip/base/flags.h"
#include "xpsrip/pm/heap.h"
#include "xpsrip/pm/work_meter.h"

namespace inkcount {

enum class PMFlag : uint32_t {
  // The caller's class, which only the reclaim handlers see.
  kEngine = 2,
  kInterpreter = 4,
  kGeneral = 8,
  kTemporary = 16,

  kNoReclaim = 32,
  kNoNotify = 64,
};
using PMFlags = Flags<PMFlag>;

// Reclaim handlers run in the order of their slots, so the cheapest losses come first.
enum class PMSlot : uint32_t {
  kFontCache = 1,
  kPathStore = 2,
  kDisplayListLow = 3,
  kInputDirectory = 4,
  kDisplayListMedium = 5,
  kDisplayListHigh = 6,
  kColorManager = 7,
};

// Frees what it can and tells whether that was anything. It runs in the middle of somebody's allocation, so it may only
// touch what nobody is using; what it allocates itself gets no second reclaim.
using PMReclaimFn = bool (*)(void* argument, PMFlags flags);

// Sees every attempt to get memory and refuses it by answering false. This is how tests fail the Nth allocation.
using PMAdmitFn = bool (*)(void* argument, size_t size, CallSite site);

class PMPool {
 public:
  static constexpr size_t kNoLimit = 0;
  // What a 32-bit process could have had; without a bound a small file could exhaust a 64-bit host.
  static constexpr size_t kJobLimit = size_t{2} << 30;

  explicit PMPool(size_t limit = kJobLimit) : limit_(limit) {}
  PMPool(const PMPool&) = delete;
  PMPool& operator=(const PMPool&) = delete;

  // Requested sizes; the blocks' headers are not counted. inUse() always stays below the limit.
  size_t inUse() const { return inUse_; }
  size_t limit() const { return limit_; }
  void setLimit(size_t limit) { limit_ = limit; }

  // Kept here because every layer has the pool at hand.
  PMWorkMeter& work() { return work_; }

  uint32_t passes() const { return passes_; }
  // Requests that failed for good. Whoever must not mistake lack of memory for an answer compares it before and after.
  uint64_t failures() const { return failures_; }

  // A number that the pool has given to nothing else, by which its objects are told apart: unlike an address, it is
  // never that of one that has gone. Never 0.
  uint64_t NewSerial() { return ++serials_; }

  void setNotifyFn(void (*notifyFn)()) { notifyFn_ = notifyFn; }
  void setAdmitFn(PMAdmitFn admitFn, void* argument) {
    admitFn_ = admitFn;
    admitArgument_ = argument;
  }

 private:
  friend class PMAllocator;

  static constexpr size_t kSlotCount = 20;

  struct Reclaimer {
    PMReclaimFn handler = nullptr;
    void* argument = nullptr;
  };

#ifdef INKCOUNT_SANITIZED
  PMSanitizedHeap heap_;
#else
  PMHeap heap_;
#endif
  size_t limit_;
  size_t inUse_ = 0;
  PMWorkMeter work_;
  std::array<Reclaimer, kSlotCount> reclaimers_;
  bool reclaiming_ = false;
  uint32_t passes_ = 0;
  uint32_t fruitless_ = 0;  // Passes in a row that did not help, with nothing freed since.
  uint64_t failures_ = 0;
  uint64_t serials_ = 0;
  void (*notifyFn_)() = nullptr;
  PMAdmitFn admitFn_ = nullptr;
  void* admitArgument_ = nullptr;
};

// An uncleared block aligned to kPMAlignment, or null when even reclaiming did not help. Most code wants MakeRef,
// MakePooled or a PoolVector instead.
[[nodiscard]] void* PMAlloc(PMPool& pool, size_t size, PMFlags flags = {}, CallSite site = CallSite::Here());

// As PMAlloc, with every byte 0. Cheaper than clearing the block afterwards, since memory that the heap has never used
// is known to be clear.
[[nodiscard]] void* PMAllocZeroed(PMPool& pool, size_t size, PMFlags flags = {}, CallSite site = CallSite::Here());

// As PMAlloc, but null for size 0, and a failure is told to the pool's notify function.
[[nodiscard]] void* PMAllocNotify(PMPool& pool, size_t size, PMFlags flags = {}, CallSite site = CallSite::Here());

// Resizes a block of this pool. A null block is allocated and size 0 frees; after a failure the old block stays valid.
[[nodiscard]] void* PMReallocRetry(PMPool& pool, void* block, size_t size, PMFlags flags = {},
                                   CallSite site = CallSite::Here());

// Frees a block of any pool; null is allowed.
void PMFree(void* block);

// A slot that is taken keeps its handler.
void PMRegisterReclaim(PMPool& pool, PMSlot slot, PMReclaimFn handler, void* argument);
void PMUnregisterReclaim(PMPool& pool, PMSlot slot);

// What the image code sizes its caches from.
constexpr int32_t PMAvailableMemory() { return 0x7FFFFFFF; }

// zlib's allocation hooks; the opaque pointer is the PMPool.
void* zcalloc(void* pool, unsigned items, unsigned size);
void zcfree(void* pool, void* block);

}  // namespace inkcount
