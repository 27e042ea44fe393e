// Memory straight from the system, in huge pages where it has them.
#pragma once

#include <cstddef>

namespace inkcount {

inline constexpr size_t kHugePageSize = size_t{2} << 20;

// Sizes are rounded up to whole huge pages, of which only those that get touched cost anything. Null is failure, and
// leaves a block that was to be resized as it is.
[[nodiscard]] void* MapMemory(size_t size);
[[nodiscard]] void* RemapMemory(void* block, size_t oldSize, size_t size);
void UnmapMemory(void* block, size_t size);

}  // namespace inkcount
