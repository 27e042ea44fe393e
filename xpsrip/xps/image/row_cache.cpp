// Keeps and replays the rows of images.
#include "xpsrip/xps/image/row_cache.h"

#include <algorithm>

#include "xpsrip/pm/work_costs.h"

namespace inkcount {

bool XPSImageCache::Allocate(PMPool& pool, XPSImageDecoder& source) {
  info_ = source.info();
  source_ = &source;
  return rows_.Allocate(pool, BytesFor(info_)) && KeepProfile(pool, source.iccProfile());
}

XPSErrorCode XPSImageCache::Finish() {
  for (XPSImageRow row; !complete();) RETURN_IF_FAILED(ReadRow(row));
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSImageCache::DecodeRow(uint32_t y, XPSImageRow& row) {
  uint8_t* colors = rows_.data() + y * Pitch(info_);
  uint8_t* alphas = info_.hasAlpha ? colors + info_.rowBytes() : nullptr;
  if (source_) {
    RETURN_IF_FAILED(source_->ReadRow(row));
    std::copy_n(row.colors, info_.rowBytes(), colors);
    if (alphas) std::copy_n(row.alphas, info_.width, alphas);
    if (y + 1 == info_.height) source_ = nullptr;
  }
  row = {colors, alphas};
  return XPSErrorCode::kOk;
}

XPSImageCache* XPSImageStore::Find(const XPSImageKey& key) {
  const Entry* entry = Touch(key);
  if (!entry || !entry->rows) return nullptr;
  entry->rows->Rewind();
  return entry->rows.get();
}

bool XPSImageStore::IsWorthKeeping(const XPSImageKey& key, const XPSImageInfo& info, bool tiled) {
  return XPSImageCache::BytesFor(info) <= (tiled || Touch(key) ? kMaxImageBytes : kSmallImageBytes);
}

void XPSImageStore::Add(const XPSImageKey& key, PoolPtr<XPSImageCache> rows) {
  if (!Touch(key)) {
    if (entries_.size() == kMaxEntries) entries_.erase(entries_.begin());
    Entry entry{PoolString(pool_), key.hasProfileURI, nullptr};
    if (!entry.partName.Assign(key.partName) || !entries_.Push(std::move(entry))) return;
  }
  entries_.back().rows = std::move(rows);

  size_t bytes = 0;
  for (size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].rows) bytes += entries_[i].rows->bytes();
    if (bytes > kMaxBytes) entries_[i].rows.reset();
  }
}

XPSImageStore::Entry* XPSImageStore::Touch(const XPSImageKey& key) {
  pool_.work().Charge(cost::NameSearch(entries_.size(), key.partName.size()));
  Entry* found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return key == XPSImageKey{entry.partName.view(), entry.hasProfileURI};
  });
  if (found == entries_.end()) return nullptr;
  std::rotate(found, found + 1, entries_.end());
  return &entries_.back();
}

}  // namespace inkcount
