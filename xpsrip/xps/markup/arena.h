// Memory for open elements and their attribute texts. Elements close in the reverse order of their opening, so a
// pointer that moves up and down replaces several pool allocations for every element of a page.
#pragma once

#include <cstddef>

#include "xpsrip/pm/vector.h"

namespace inkcount {

class XPSParseArena {
 public:
  struct Mark {
    size_t chunk = 0;
    size_t used = 0;
  };

  explicit XPSParseArena(PMPool& pool) : chunks_(pool) {}

  // Aligned to kPMAlignment; null when memory runs out.
  void* Allocate(size_t size);

  Mark mark() const { return top_; }
  // Takes back everything allocated since the mark.
  void Release(Mark mark);

 private:
  PoolVector<PoolVector<char>> chunks_;  // Those above the top are kept for the next element.
  Mark top_;
};

}  // namespace inkcount
