// Segregated free lists with boundary tags: taking and freeing a chunk are a few steps whatever the heap's history.
#include "xpsrip/pm/heap.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "platform/mapped_memory.h"
#include "xpsrip/base/checked.h"

namespace inkcount {
namespace {

constexpr size_t kRegionSize = 4 * PMHeap::kLargeBlock;
constexpr size_t kTagSize = 8;
constexpr size_t kLeastChunk = 32;
// A region is a link to the next one and its chunks. It has no tag at its end, which would touch a page for nothing.
constexpr size_t kWholeRegion = kRegionSize - kPMAlignment;

size_t ChunkSizeFor(size_t blockSize) { return std::max(AlignUp(blockSize + kTagSize, kPMAlignment), kLeastChunk); }

// Four classes to each doubling of the size; the small sizes have one each.
size_t ClassOf(size_t chunkSize) {
  const size_t units = chunkSize / kPMAlignment;
  const size_t shift = std::bit_width(units >> 3);
  return 4 * shift + (units >> shift);
}

}  // namespace

// The chunks of a region lie end to end, and no two free ones are neighbours.
struct PMHeap::Chunk {
  uint32_t size : 30;  // With this tag.
  uint32_t isFree : 1;
  uint32_t isLast : 1;
  uint32_t sizeBefore;  // 0 for the first.
  // A block in use begins here, in place of the links.
  Chunk* next;
  Chunk* previous;

  static Chunk* Of(void* block) { return reinterpret_cast<Chunk*>(static_cast<char*>(block) - kTagSize); }
  void* block() { return &next; }

  Chunk& At(ptrdiff_t offset) { return *reinterpret_cast<Chunk*>(reinterpret_cast<char*>(this) + offset); }
  Chunk* freeBefore() {
    return sizeBefore != 0 && At(-ptrdiff_t{sizeBefore}).isFree ? &At(-ptrdiff_t{sizeBefore}) : nullptr;
  }
  Chunk* freeAfter() { return !isLast && At(size).isFree ? &At(size) : nullptr; }

  void SetExtent(size_t bytes, bool last) {
    size = bytes;
    isLast = last;
    if (!last) At(size).sizeBefore = size;
  }
  void Absorb(const Chunk& after) { SetExtent(size + after.size, after.isLast); }
};

struct PMHeap::Region {
  Region* next;
  Chunk first;

  static Region* Of(Chunk* first) {
    return reinterpret_cast<Region*>(reinterpret_cast<char*>(first) - offsetof(Region, first));
  }
};

PMHeap::~PMHeap() {
  while (regions_) DropRegion(regions_);
}

void* PMHeap::Allocate(size_t size) {
  if (size >= kLargeBlock) return MapMemory(size);
  Chunk* chunk = Take(size);
  if (!chunk) return nullptr;
  NoteWritten(*chunk);
  return chunk->block();
}

void* PMHeap::AllocateZeroed(size_t size) {
  if (size >= kLargeBlock) return MapMemory(size);
  Chunk* chunk = Take(size);
  if (!chunk) return nullptr;
  // What lies beyond the mark is still as the system gave it.
  const auto start = reinterpret_cast<uintptr_t>(chunk->block()), end = start + size;
  const uintptr_t written = InLatestRegion(*chunk) ? std::clamp(fresh_, start, end) : end;
  std::memset(chunk->block(), 0, written - start);
  NoteWritten(*chunk);
  return chunk->block();
}

void* PMHeap::Resize(void* block, size_t oldSize, size_t size) {
  if (std::min(oldSize, size) >= kLargeBlock) return RemapMemory(block, oldSize, size);
  if (std::max(oldSize, size) < kLargeBlock) {
    Chunk& chunk = *Chunk::Of(block);
    const Chunk* after = chunk.freeAfter();
    const size_t needed = ChunkSizeFor(size), room = chunk.size + (after ? after->size : 0);
    if (needed <= room) {
      Extend(chunk);
      Trim(chunk, needed);
      NoteWritten(chunk);
      return block;
    }
  }
  void* moved = Allocate(size);
  if (!moved) return nullptr;
  std::memcpy(moved, block, std::min(oldSize, size));
  Free(block, oldSize);
  return moved;
}

void PMHeap::Free(void* block, size_t size) {
  if (size >= kLargeBlock) return UnmapMemory(block, size);
  Chunk* chunk = Chunk::Of(block);
  if (chunk->size <= kKeptLargest && keptBytes_ + chunk->size <= kKeptBudget) return Keep(*chunk);
  Release(chunk);
}

// A chunk for so many bytes, kept or out of the free lists and cut to size. The caller notes it as written.
inline PMHeap::Chunk* PMHeap::Take(size_t size) {
  const size_t needed = ChunkSizeFor(size);
  if (needed <= kKeptLargest && kept_[needed / kPMAlignment]) {
    Chunk* chunk = kept_[needed / kPMAlignment];
    kept_[needed / kPMAlignment] = chunk->next;
    keptBytes_ -= needed;
    return chunk;
  }
  Chunk* chunk = FindFree(needed);
  // The system is asked for more only when no chunk is kept that could join a free neighbour.
  if (!chunk && keptBytes_ != 0) {
    ReleaseKept();
    chunk = FindFree(needed);
  }
  if (!chunk && !(chunk = AddRegion())) return nullptr;
  Unlist(*chunk);
  Trim(*chunk, needed);
  return chunk;
}

void PMHeap::Keep(Chunk& chunk) {
  Chunk*& latest = kept_[chunk.size / kPMAlignment];
  chunk.next = std::exchange(latest, &chunk);
  keptBytes_ += chunk.size;
}

void PMHeap::ReleaseKept() {
  for (Chunk*& latest : kept_) {
    while (Chunk* chunk = latest) {
      latest = chunk->next;
      Release(chunk);
    }
  }
  keptBytes_ = 0;
}

// The latest of the size's own class if it happens to fit, or else one of the next larger class that has any.
PMHeap::Chunk* PMHeap::FindFree(size_t size) const {
  const size_t own = ClassOf(size);
  if (freeLists_[own] && freeLists_[own]->size >= size) return freeLists_[own];
  for (size_t from = own + 1; from < kClassCount; from = AlignUp(from + 1, kClassesPerWord)) {
    const uint64_t stocked = stocked_[from / kClassesPerWord] >> from % kClassesPerWord;
    if (stocked != 0) return freeLists_[from + std::countr_zero(stocked)];
  }
  return nullptr;
}

PMHeap::Chunk* PMHeap::AddRegion() {
  static_assert(offsetof(Chunk, next) == kTagSize && offsetof(Region, first.next) == kPMAlignment);
  void* memory = MapMemory(kRegionSize);
  if (!memory) return nullptr;
  regions_ = new (memory) Region{.next = regions_, .first = {.size = kWholeRegion, .isLast = true}};
  List(regions_->first);
  fresh_ = reinterpret_cast<uintptr_t>(&regions_->first + 1);
  return &regions_->first;
}

void PMHeap::DropRegion(Region* region) {
  Region** link = &regions_;
  while (*link != region) link = &(*link)->next;
  if (link == &regions_) fresh_ = UINTPTR_MAX;
  *link = region->next;
  UnmapMemory(region, kRegionSize);
}

// Takes in the chunk after this one, if that is free.
void PMHeap::Extend(Chunk& chunk) {
  Chunk* after = chunk.freeAfter();
  if (!after) return;
  Unlist(*after);
  chunk.Absorb(*after);
}

// Frees what a chunk has beyond `size`. No free chunk may follow it.
void PMHeap::Trim(Chunk& chunk, size_t size) {
  const size_t surplus = chunk.size - size;
  if (surplus < kLeastChunk) return;
  Chunk& rest = chunk.At(size);
  rest.SetExtent(surplus, chunk.isLast);
  chunk.SetExtent(size, /*last=*/false);
  List(rest);
}

bool PMHeap::InLatestRegion(const Chunk& chunk) const {
  const auto address = reinterpret_cast<uintptr_t>(&chunk), region = reinterpret_cast<uintptr_t>(regions_);
  return address - region < kRegionSize;
}

// The chunk is the caller's now, and so is the tag and the links that its trimmed rest may have been given after it.
void PMHeap::NoteWritten(const Chunk& chunk) {
  const uintptr_t end = reinterpret_cast<uintptr_t>(&chunk) + chunk.size + sizeof(Chunk);
  if (end > fresh_ && InLatestRegion(chunk)) fresh_ = end;
}

void PMHeap::Release(Chunk* chunk) {
  Extend(*chunk);
  if (Chunk* before = chunk->freeBefore()) {
    Unlist(*before);
    before->Absorb(*chunk);
    chunk = before;
  }
  // An empty region is kept unless there is another with about as much room.
  if (chunk->size == kWholeRegion && freeLists_[ClassOf(kWholeRegion)]) return DropRegion(Region::Of(chunk));
  List(*chunk);
}

void PMHeap::List(Chunk& chunk) {
  const size_t sizeClass = ClassOf(chunk.size);
  chunk.isFree = true;
  chunk.previous = nullptr;
  chunk.next = std::exchange(freeLists_[sizeClass], &chunk);
  if (chunk.next) chunk.next->previous = &chunk;
  stocked_[sizeClass / kClassesPerWord] |= uint64_t{1} << sizeClass % kClassesPerWord;
}

void PMHeap::Unlist(Chunk& chunk) {
  const size_t sizeClass = ClassOf(chunk.size);
  chunk.isFree = false;
  if (chunk.next) chunk.next->previous = chunk.previous;
  (chunk.previous ? chunk.previous->next : freeLists_[sizeClass]) = chunk.next;
  if (!freeLists_[sizeClass]) stocked_[sizeClass / kClassesPerWord] &= ~(uint64_t{1} << sizeClass % kClassesPerWord);
}

}  // namespace inkcount
