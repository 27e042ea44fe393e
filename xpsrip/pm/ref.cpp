#include "xpsrip/pm/ref.h"

namespace inkcount {

// Out of line, so that the many places which drop a reference carry only the decrement.
void RefCounted::Destroy() const { PoolDelete()(this); }

}  // namespace inkcount
