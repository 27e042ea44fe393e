// The decoded rows of a tiled image, kept so that its tiles need not decode the part again and again.
#pragma once

#include "xpsrip/xps/image/decoder.h"

namespace inkcount {

class XPSImageCache final : public XPSImageDecoder {
 public:
  static bool IsWorthKeeping(const XPSImageInfo& info) { return BytesFor(info) <= kMaxBytes; }

  // Makes room for the image of a decoder that has delivered no row yet. False when memory runs out.
  [[nodiscard]] bool Allocate(PMPool& pool, const XPSImageDecoder& decoder);

  // Reads all the rows of that decoder, which is of no use afterwards.
  XPSErrorCode Fill(XPSImageDecoder& decoder);

  void Rewind() { nextRow_ = 0; }

 private:
  static constexpr size_t kMaxBytes = 8 << 20;

  static size_t Pitch(const XPSImageInfo& info) { return info.rowBytes() + (info.hasAlpha ? info.width : 0); }
  static size_t BytesFor(const XPSImageInfo& info) { return SizeProduct(Pitch(info), info.height); }

  XPSErrorCode DecodeRow(uint32_t y, XPSImageRow& row) override;

  PoolBuffer<uint8_t> rows_;  // each followed by its alpha
};

}  // namespace inkcount
