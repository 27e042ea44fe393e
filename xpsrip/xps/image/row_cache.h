// The decoded rows of images that are drawn more than once: as tiles, by several brushes, or on page after page.
#pragma once

#include <string_view>

#include "xpsrip/pm/string.h"
#include "xpsrip/pm/vector.h"
#include "xpsrip/xps/image/decoder.h"

namespace inkcount {

// Passes on the rows of another decoder and keeps them. Once it has them all, it does without that decoder.
class XPSImageCache final : public XPSImageDecoder {
 public:
  static size_t BytesFor(const XPSImageInfo& info) { return SizeProduct(Pitch(info), info.height); }

  // The source has delivered no row yet. False when memory runs out.
  [[nodiscard]] bool Allocate(PMPool& pool, XPSImageDecoder& source);

  // Reads the rows that nobody has asked for.
  XPSErrorCode Finish();

  bool complete() const { return !source_; }
  // Row `y` of a complete image, without going through the rows before it.
  XPSImageRow RowAt(uint32_t y) const {
    uint8_t* colors = rows_.data() + y * Pitch(info_);
    return {colors, info_.hasAlpha ? colors + info_.rowBytes() : nullptr};
  }
  size_t bytes() const { return rows_.size() + iccProfile_.size(); }
  void Rewind() { nextRow_ = 0; }

  bool keepsRows() const override { return true; }
  bool hasUniformAlpha() const override { return uniformAlpha_; }

 private:
  static size_t Pitch(const XPSImageInfo& info) { return info.rowBytes() + (info.hasAlpha ? info.width : 0); }

  XPSErrorCode DecodeRow(uint32_t y, XPSImageRow& row) override;
  // A row that is already kept costs nothing to pass over; one still to be read is read and kept.
  XPSErrorCode PassRow(uint32_t y) override {
    XPSImageRow row;
    return source_ ? DecodeRow(y, row) : XPSErrorCode::kOk;
  }

  // Looks at the alphas once the rows are all there.
  bool AlphasAreUniform() const;

  XPSImageDecoder* source_ = nullptr;
  PoolBuffer<uint8_t> rows_;  // each followed by its alpha
  bool uniformAlpha_ = false;
};

// What a reader makes of a part depends on whether the markup names a profile.
struct XPSImageKey {
  std::string_view partName;
  bool hasProfileURI = false;

  friend bool operator==(const XPSImageKey&, const XPSImageKey&) = default;
};

// The images that a job has drawn last, and the rows of as many of them as a fixed amount of memory holds. Of an image
// too large for that, whose part is deflated, it may keep the inflated part instead: much smaller than the rows, it
// spares the next draw the inflation.
class XPSImageStore {
 public:
  explicit XPSImageStore(PMPool& pool) : pool_(pool), entries_(pool) {}

  struct Kept {
    XPSImageCache* rows = nullptr;  // at the first row, and valid until the next Add
    // Without rows, perhaps the bytes of the part. They are charged to the work meter as inflating them again would
    // be, and withheld when the meter could not afford that, so that the limits of a page stay what they would be.
    Ref<const XPSImagePartBytes> partBytes;
  };
  Kept Find(const XPSImageKey& key);

  // Most large images are drawn only once, so they are not copied before there is a sign that they will be again.
  bool IsWorthKeeping(const XPSImageKey& key, const XPSImageInfo& info, bool tiled);

  // The part inflated at once, for the image to be read from and then kept; null where the part would be read in
  // steps. Inflating it costs what a stream that took it whole would cost.
  Ref<const XPSImagePartBytes> InflatePart(XPSInputPart& part);

  // The rows are complete, or null to note only that the image has been drawn; then the bytes of its part, if given,
  // are kept instead. Without memory nothing is noted.
  void Add(const XPSImageKey& key, PoolPtr<XPSImageCache> rows, Ref<const XPSImagePartBytes> partBytes = nullptr);

 private:
  static constexpr size_t kSmallImageBytes = 256 << 10;
  static constexpr size_t kMaxImageBytes = 8 << 20;
  static constexpr size_t kMaxBytes = 12 << 20;
  // Parts are inflated whole only up to a few mebibytes, so this holds the last one or two.
  static constexpr size_t kMaxPartBytes = 6 << 20;
  static constexpr size_t kMaxEntries = 64;

  struct Entry {
    PoolString partName;
    bool hasProfileURI;
    PoolPtr<XPSImageCache> rows;
    Ref<const XPSImagePartBytes> partBytes;
  };

  // Makes the entry the last one to be dropped.
  Entry* Touch(const XPSImageKey& key);

  PMPool& pool_;
  PoolVector<Entry> entries_;  // the least recently used first
};

}  // namespace inkcount
