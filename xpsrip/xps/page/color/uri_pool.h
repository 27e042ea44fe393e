// The profile URIs of a job. A colour carries its profile as an offset into this pool, so that colours stay plain
// values.
#pragma once

#include <cstdint>
#include <string_view>

#include "xpsrip/pm/vector.h"
#include "xpsrip/xps/core/error.h"

namespace inkcount {

class XPSURIPool {
 public:
  static constexpr int32_t kNone = -1;

  explicit XPSURIPool(PMPool& pool) : texts_(pool) {}

  // Texts that differ only in letter case share an offset; an empty one gets kNone.
  XPSErrorCode Intern(std::string_view text, int32_t& offset);

  int32_t Find(std::string_view text) const;

  // Null for an offset outside the pool. Valid until the next Intern.
  const char* Get(int32_t offset) const;

 private:
  PoolVector<char> texts_;  // Back to back, each with its terminating zero.
};

}  // namespace inkcount
