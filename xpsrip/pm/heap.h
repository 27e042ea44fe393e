// Where a pool's blocks come from: regions of huge pages, cut up by size class.
//
// The C library's heap would do, but it hands out fresh memory 4 KiB at a time and soon gives it back, and the page
// faults took half the time of a small job. Here a job of a few megabytes has one or two.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace inkcount {

inline constexpr size_t kPMAlignment = 16;

// The caller keeps the size of each block, which is at most PTRDIFF_MAX. Null means that the system has no more.
class PMHeap {
 public:
  // From this size on a block is mapped by itself, so that it grows without being copied and is given back at once.
  static constexpr size_t kLargeBlock = size_t{16} << 20;

  PMHeap() = default;
  PMHeap(const PMHeap&) = delete;
  PMHeap& operator=(const PMHeap&) = delete;
  ~PMHeap();

  [[nodiscard]] void* Allocate(size_t size);
  // Clears only what the heap has used before: memory fresh from the system is zero already, and stays untouched.
  [[nodiscard]] void* AllocateZeroed(size_t size);
  // After a failure the old block stays valid.
  [[nodiscard]] void* Resize(void* block, size_t oldSize, size_t size);
  void Free(void* block, size_t size);

 private:
  struct Chunk;
  struct Region;

  static constexpr size_t kClassCount = 128;
  static constexpr size_t kClassesPerWord = 64;
  // Chunks up to this size (with their tags) are kept aside when freed, up to kKeptBudget bytes of them: most blocks
  // are small and live briefly, so a request of a size freed lately is a pop and a free a push, touching no
  // neighbour's tag. More would keep memory from joining up, and serves hardly any more requests.
  static constexpr size_t kKeptLargest = 512;
  static constexpr size_t kKeptBudget = 16 << 10;

  Chunk* Take(size_t size);
  void Keep(Chunk& chunk);
  void ReleaseKept();
  Chunk* FindFree(size_t size) const;
  Chunk* AddRegion();
  void DropRegion(Region* region);
  void Extend(Chunk& chunk);
  void Trim(Chunk& chunk, size_t size);
  bool InLatestRegion(const Chunk& chunk) const;
  void NoteWritten(const Chunk& chunk);
  void Release(Chunk* chunk);
  void List(Chunk& chunk);
  void Unlist(Chunk& chunk);

  std::array<Chunk*, kClassCount> freeLists_ = {};
  std::array<uint64_t, kClassCount / kClassesPerWord> stocked_ = {};  // A bit for each list that is not empty.
  // By exact chunk size, the latest first. Still in use as far as their neighbours can tell, so they join none.
  std::array<Chunk*, kKeptLargest / kPMAlignment + 1> kept_ = {};
  size_t keptBytes_ = 0;
  Region* regions_ = nullptr;
  // Of the latest region, nothing from here on has been written since it was mapped. Nothing is fresh after the
  // latest region was given back.
  uintptr_t fresh_ = UINTPTR_MAX;
};

// The sanitizers, and valgrind's memcheck, can only tell one block from the next when each comes from the C library.
struct PMSanitizedHeap {
  [[nodiscard]] void* Allocate(size_t size) { return std::malloc(size); }
  [[nodiscard]] void* AllocateZeroed(size_t size) { return std::calloc(1, size); }
  [[nodiscard]] void* Resize(void* block, size_t, size_t size) { return std::realloc(block, size); }
  void Free(void* block, size_t) { std::free(block); }
};

}  // namespace inkcount
