// The bytes of a package, as the host supplies them: front to back, in blocks of its own choosing.
#pragma once

#include <cstddef>

#include "xpsrip/base/bytes.h"
#include "xpsrip/pm/ref.h"
#include "xpsrip/xps/core/error.h"

namespace inkcount {

class XPSHostStream : public RefCounted {
 public:
  // The next bytes that are not consumed yet, at least one, valid until the next Request; kIoError when there are none.
  virtual XPSErrorCode Request(Bytes& bytes) = 0;

  // Marks the first `count` of the requested bytes as used.
  virtual void Consume(size_t count) = 0;
};

}  // namespace inkcount
