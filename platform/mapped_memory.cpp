#include "platform/mapped_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace inkcount {
namespace {

size_t WholeHugePages(size_t size) { return (size + kHugePageSize - 1) & ~(kHugePageSize - 1); }

}  // namespace

// A huge page must lie on a multiple of its size, so one more is mapped and the ends are cut off.
void* MapMemory(size_t size) {
  size = WholeHugePages(size);
  void* mapped = mmap(nullptr, size + kHugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const size_t lead = -reinterpret_cast<uintptr_t>(mapped) % kHugePageSize;
  char* block = static_cast<char*>(mapped) + lead;
  if (lead > 0) munmap(mapped, lead);
  munmap(block + size, kHugePageSize - lead);
  madvise(block, size, MADV_HUGEPAGE);  // Small pages will do if this is refused.
  return block;
}

void* RemapMemory(void* block, size_t oldSize, size_t size) {
  void* remapped = mremap(block, WholeHugePages(oldSize), WholeHugePages(size), MREMAP_MAYMOVE);
  return remapped == MAP_FAILED ? nullptr : remapped;
}

void UnmapMemory(void* block, size_t size) { munmap(block, WholeHugePages(size)); }

}  // namespace inkcount
