// Keeps and replays the rows of images.
#include "xpsrip/xps/image/row_cache.h"

#include <algorithm>

#include "xpsrip/pm/work_costs.h"

namespace inkcount {

// `source` is borrowed, not owned: it must live until its last row has been read, when DecodeRow
// lets go of it.
bool XPSImageCache::Allocate(PMPool& pool, XPSImageDecoder& source) {
  info_ = source.info();
  source_ = &source;
  return rows_.Allocate(pool, BytesFor(info_)) && KeepProfile(pool, source.iccProfile());
}

XPSErrorCode XPSImageCache::Finish() {
  for (XPSImageRow row; !complete();) RETURN_IF_FAILED(ReadRow(row));
  return XPSErrorCode::kOk;
}

// While the source is there, `y` must be its next row, as it is read without a row number. The row
// handed out points into rows_, so it outlasts the source's own buffers.
XPSErrorCode XPSImageCache::DecodeRow(uint32_t y, XPSImageRow& row) {
  uint8_t* colors = rows_.data() + y * Pitch(info_);
  uint8_t* alphas = info_.hasAlpha ? colors + info_.rowBytes() : nullptr;
  if (source_) {
    RETURN_IF_FAILED(source_->ReadRow(row));
    std::copy_n(row.colors, info_.rowBytes(), colors);
    if (alphas) std::copy_n(row.alphas, info_.width, alphas);
    // The alphas can be compared only now that the last row has been copied.
    if (y + 1 == info_.height) {
      source_ = nullptr;
      uniformAlpha_ = AlphasAreUniform();
    }
  }
  row = {colors, alphas};
  return XPSErrorCode::kOk;
}

bool XPSImageCache::AlphasAreUniform() const {
  if (!info_.hasAlpha || info_.width == 0) return false;
  const uint8_t first = rows_[info_.rowBytes()];
  for (uint32_t y = 0; y < info_.height; ++y) {
    // With 12 bytes of colors and a width of 4 the pitch is 16, so the alphas of row 2 start at
    // byte 44.
    const uint8_t* alphas = rows_.data() + y * Pitch(info_) + info_.rowBytes();
    if (std::any_of(alphas, alphas + info_.width, [&](uint8_t alpha) { return alpha != first; })) return false;
  }
  return true;
}

XPSImageStore::Kept XPSImageStore::Find(const XPSImageKey& key) {
  const Entry* entry = Touch(key);
  if (!entry) return {};
  if (entry->rows) {
    entry->rows->Rewind();
    return {entry->rows.get()};
  }
  PMWorkMeter& meter = pool_.work();
  // With a limit of 100 and 70 spent, work of 30 is still granted and charged, but 31 is not.
  if (!entry->partBytes || meter.exhausted() || entry->partBytes->work > meter.limit() - meter.spent()) return {};
  meter.Charge(entry->partBytes->work);
  return {nullptr, entry->partBytes};
}

// For an untiled image, Touch finds an entry only if an earlier Add noted it, and also moves that
// entry to the back.
bool XPSImageStore::IsWorthKeeping(const XPSImageKey& key, const XPSImageInfo& info, bool tiled) {
  return XPSImageCache::BytesFor(info) <= (tiled || Touch(key) ? kMaxImageBytes : kSmallImageBytes);
}

Ref<const XPSImagePartBytes> XPSImageStore::InflatePart(XPSInputPart& part) {
  // The record is made first, so that nothing is inflated that could not be kept.
  const uint64_t spent = pool_.work().spent();
  Ref<XPSImagePartBytes> inflated = MakeRef<XPSImagePartBytes>(pool_, PoolVector<uint8_t>(pool_));
  if (!inflated) return nullptr;
  part.InflateWhole(inflated->bytes);
  // What the meter rose by meanwhile, which Find charges again at each reuse.
  inflated->work = pool_.work().spent() - spent;
  return inflated->bytes.empty() ? nullptr : std::move(inflated);
}

void XPSImageStore::Add(const XPSImageKey& key, PoolPtr<XPSImageCache> rows, Ref<const XPSImagePartBytes> partBytes) {
  if (!Touch(key)) {
    if (entries_.size() == kMaxEntries) entries_.erase(entries_.begin());
    Entry entry{PoolString(pool_), key.hasProfileURI, nullptr, nullptr};
    if (!entry.partName.Assign(key.partName) || !entries_.Push(std::move(entry))) return;
  }
  // Touch and Push both leave the entry at the back.
  Entry& added = entries_.back();
  // Tests `rows` before the next line moves it away.
  added.partBytes = rows ? nullptr : std::move(partBytes);
  added.rows = std::move(rows);

  size_t rowBytes = 0, partBytesKept = 0;
  // From the newest back. Dropped sizes stay in the sum, so everything older goes too: rows of 5,
  // 5, 4 and 1 MiB keep just the first two. The entries themselves remain, so their images are
  // still recognised.
  for (size_t i = entries_.size(); i-- > 0;) {
    if (entries_[i].rows) rowBytes += entries_[i].rows->bytes();
    if (rowBytes > kMaxBytes) entries_[i].rows.reset();
    if (entries_[i].partBytes) partBytesKept += entries_[i].partBytes->bytes.size();
    if (partBytesKept > kMaxPartBytes) entries_[i].partBytes.reset();
  }
}

XPSImageStore::Entry* XPSImageStore::Touch(const XPSImageKey& key) {
  pool_.work().Charge(cost::NameSearch(entries_.size(), key.partName.size()));
  Entry* found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return key == XPSImageKey{entry.partName.view(), entry.hasProfileURI};
  });
  if (found == entries_.end()) return nullptr;
  // Touching B in A, B, C, D gives A, C, D, B. This shifts entries, so an Entry pointer from
  // before may now show another image.
  std::rotate(found, found + 1, entries_.end());
  return &entries_.back();
}

}  // namespace inkcount
