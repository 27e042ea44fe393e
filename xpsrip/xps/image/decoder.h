// What the four image readers have in common. A reader looks at the start of a part and, if it knows the format, reads
// the header and makes a decoder, which then delivers the image row by row. No pixel is decoded before the first row is
// asked for, so an image that turns out to be invisible costs only its header.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "xpsrip/base/bytes.h"
#include "xpsrip/pm/buffer.h"
#include "xpsrip/pm/ref.h"
#include "xpsrip/xps/core/error.h"
#include "xpsrip/xps/image/input.h"

namespace inkcount {

struct XPSImageInfo {
  // A few hundred bytes can claim billions of pixels, and a cut JPEG would go on to deliver them all.
  static constexpr size_t kMaxSamples = size_t{1} << 30;
  static constexpr uint32_t kMaxSide = 1 << 24;

  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t dpiX = 0;  // 0 when the file does not say
  uint16_t dpiY = 0;
  uint16_t components = 0;  // without alpha
  // Rows of one bit are packed, leftmost pixel in the top bit, and a set bit is dark. Any other depth is the file's:
  // its rows come as interleaved 8-bit samples, with 0 for black in gray and RGB and for no ink in CMYK.
  uint16_t bitsPerComponent = 8;
  bool extendedRange = false;  // the samples are linear light
  bool hasAlpha = false;       // straight, a byte a pixel

  size_t rowBytes() const { return bitsPerComponent == 1 ? (size_t{width} + 7) / 8 : size_t{width} * components; }
  bool isTooLarge() const {
    return width > kMaxSide || height > kMaxSide || SizeProduct(width, height, components + hasAlpha) > kMaxSamples;
  }
};

// Valid until the next row is read.
struct XPSImageRow {
  const uint8_t* colors = nullptr;
  const uint8_t* alphas = nullptr;
};

class XPSImageDecoder {
 public:
  XPSImageDecoder() = default;
  XPSImageDecoder(const XPSImageDecoder&) = delete;
  XPSImageDecoder& operator=(const XPSImageDecoder&) = delete;
  virtual ~XPSImageDecoder() = default;

  const XPSImageInfo& info() const { return info_; }
  // Empty when the image embeds none.
  Bytes iccProfile() const { return iccProfile_.span(); }

  // The next row from the top; kEndOfData after the last. Once a row has failed, all further ones fail alike.
  XPSErrorCode ReadRow(XPSImageRow& row);
  // Passes over the next row as ReadRow does, for a reader that has no use for it.
  XPSErrorCode SkipRow();

  // The rows handed out stay where they are, unchanged, for as long as the decoder lives.
  virtual bool keepsRows() const { return false; }
  // Whether every pixel is known to have the same alpha, as those of most images with alpha do.
  virtual bool hasUniformAlpha() const { return false; }

 protected:
  virtual XPSErrorCode DecodeRow(uint32_t y, XPSImageRow& row) = 0;
  // Where a decoder can pass over a row without decoding it.
  virtual XPSErrorCode PassRow(uint32_t y) {
    XPSImageRow row;
    return DecodeRow(y, row);
  }

  [[nodiscard]] bool KeepProfile(PMPool& pool, Bytes profile);

  XPSImageInfo info_;
  PoolBuffer<uint8_t> iccProfile_;
  uint32_t nextRow_ = 0;

 private:
  XPSErrorCode status_ = XPSErrorCode::kOk;
};

// kSpecial when the part is not in the reader's format. The input stands at its start and must outlive the decoder.
using XPSImageReader = XPSErrorCode (*)(XPSImageInput& input, PoolPtr<XPSImageDecoder>& decoder);

XPSErrorCode XPSReadTIFFImage(XPSImageInput& input, PoolPtr<XPSImageDecoder>& decoder);
XPSErrorCode XPSReadPNGImage(XPSImageInput& input, PoolPtr<XPSImageDecoder>& decoder);
XPSErrorCode XPSReadJPEGImage(XPSImageInput& input, PoolPtr<XPSImageDecoder>& decoder);
XPSErrorCode XPSReadWMPhotoImage(XPSImageInput& input, PoolPtr<XPSImageDecoder>& decoder);

// The body of a reader whose decoder is made from the input and reads the header in Open().
template <typename Decoder>
XPSErrorCode XPSOpenImageDecoder(XPSImageInput& input, PoolPtr<XPSImageDecoder>& decoder) {
  PoolPtr<Decoder> made = MakePooled<Decoder>(input.pool(), input);
  if (!made) return XPSErrorCode::kOutOfMemory;
  RETURN_IF_FAILED(made->Open());
  decoder = std::move(made);
  return XPSErrorCode::kOk;
}

// Whole dots per inch, of which only the low 16 bits are kept. A value that has once been in dots per metre may fall
// just short: 95.987 taken for 95 would push a hundredth of the image out of its viewbox.
inline uint16_t XPSImageTruncateDpi(double dpi) {
  constexpr double kShortfall = 0.03;
  return static_cast<uint16_t>(SaturateCast<int32_t>(dpi + kShortfall));
}
inline uint16_t XPSImageDpiOfMetric(double dotsPerUnit, double unitsPerInch) {
  return XPSImageTruncateDpi(std::round(dotsPerUnit * unitsPerInch));
}
inline constexpr double kCentimetresPerInch = 2.54;
inline constexpr double kMetresPerInch = 0.0254;

}  // namespace inkcount
