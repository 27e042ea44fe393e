// The row count and the embedded profile, which every decoder keeps in the same way.
#include "xpsrip/xps/image/decoder.h"

#include <algorithm>

namespace inkcount {

XPSErrorCode XPSImageDecoder::ReadRow(XPSImageRow& row) {
  RETURN_IF_FAILED(status_);
  if (nextRow_ >= info_.height) return XPSErrorCode::kEndOfData;
  status_ = DecodeRow(nextRow_++, row);
  return status_;
}

XPSErrorCode XPSImageDecoder::SkipRow() {
  RETURN_IF_FAILED(status_);
  if (nextRow_ >= info_.height) return XPSErrorCode::kEndOfData;
  status_ = PassRow(nextRow_++);
  return status_;
}

bool XPSImageDecoder::KeepProfile(PMPool& pool, Bytes profile) {
  if (profile.empty()) return true;
  if (!iccProfile_.Allocate(pool, profile.size())) return false;
  std::copy(profile.begin(), profile.end(), iccProfile_.data());
  return true;
}

}  // namespace inkcount
