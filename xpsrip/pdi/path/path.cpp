// Copies of paths.
#include "xpsrip/pdi/path/path.h"

namespace inkcount {

PDIError PDIOwnedPath::PDIPathCopy(const PDIPath& source) {
  flags_ = source.flags;
  if (points_.Assign(source.points) && ops_.Assign(source.ops)) return PDIError::kOk;
  points_.clear();
  ops_.clear();
  return PDIError::kOutOfMemory;
}

}  // namespace inkcount
