// Fills and replays the rows of a tiled image.
#include "xpsrip/xps/image/row_cache.h"

#include <algorithm>

namespace inkcount {

bool XPSImageCache::Allocate(PMPool& pool, const XPSImageDecoder& decoder) {
  info_ = decoder.info();
  return rows_.Allocate(pool, BytesFor(info_)) && KeepProfile(pool, decoder.iccProfile());
}

XPSErrorCode XPSImageCache::Fill(XPSImageDecoder& decoder) {
  uint8_t* next = rows_.data();
  for (uint32_t y = 0; y < info_.height; ++y) {
    XPSImageRow row;
    RETURN_IF_FAILED(decoder.ReadRow(row));
    next = std::copy_n(row.colors, info_.rowBytes(), next);
    if (info_.hasAlpha) next = std::copy_n(row.alphas, info_.width, next);
  }
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSImageCache::DecodeRow(uint32_t y, XPSImageRow& row) {
  const uint8_t* colors = rows_.data() + y * Pitch(info_);
  row = {colors, info_.hasAlpha ? colors + info_.rowBytes() : nullptr};
  return XPSErrorCode::kOk;
}

}  // namespace inkcount
