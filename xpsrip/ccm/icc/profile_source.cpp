/*
 * Serves bounded reads from memory or through a reader.
 */
#include "xpsrip/ccm/icc/profile_source.h"

#include <algorithm>

namespace inkcount {

bool RMProfileSource::Read(size_t offset, std::span<uint8_t> buffer) const {
  // Subtracting only after the first test avoids the wraparound that offset + size could have.
  if (offset > size_ || buffer.size() > size_ - offset) return false;
  if (reader_) return reader_->Read(offset, buffer);
  std::copy_n(data_.begin() + offset, buffer.size(), buffer.begin());
  return true;
}

}  // namespace inkcount
