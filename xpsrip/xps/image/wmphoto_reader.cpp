// JPEG XR (formerly HD Photo). The codec runs in a child process; here its output is checked, as anything would be that
// has passed through code which corrupt data can derail, and reduced to 8-bit rows.
#include <algorithm>

#include "platform/isolated_task.h"
#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/image/decoder.h"
#include "xpsrip/xps/image/wmphoto_codec.h"
#include "xpsrip/xps/image/wmphoto_window.h"

namespace inkcount {
namespace {

// The codec gets through several megabytes a second.
IsolatedLimits LimitsFor(size_t partBytes) {
  // One second of processor time for each 512 KiB on top of five: a part of 10 MiB gets 25
  // seconds.
  return {
      .cpuSeconds = 5 + SaturateCast<unsigned>(partBytes >> 19), .memoryBytes = size_t{1} << 30, .silenceSeconds = 120};
}

// Open must succeed before rows are decoded, as it reads the header that stands first in the pipe
// and sizes the row buffers. After that the pipe is read strictly in order, so rows can be neither
// skipped nor repeated.
class XPSWMPhotoDecoder final : public XPSImageDecoder {
 public:
  explicit XPSWMPhotoDecoder(XPSImageInput& input) : input_(input), part_(input) {}

  XPSErrorCode Open() {
    // The window has to be open before the codec starts: the child is given a pointer to it, and
    // its size sets the time limit.
    RETURN_IF_FAILED(part_.Open());
    input_.pool().work().Charge(cost::kIsolatedDecoder);
    if (!codec_.Start(XPSWMPhotoDecode, &part_, LimitsFor(part_.size()))) return XPSErrorCode::kOutOfMemory;
    XPSWMPhotoHeader header;
    if (!codec_.Read(&header, sizeof header)) return XPSErrorCode::kInvalidJpegXr;
    RETURN_IF_FAILED(Checked(header.status));
    // Nothing may use the layout before this test, because its sample field serves as a table
    // index and its sizes bound the row conversion.
    if (!header.layout.IsValid() || header.width == 0 || header.height == 0) return XPSErrorCode::kInvalidJpegXr;
    RETURN_IF_FAILED(ReadProfile(header));

    layout_ = header.layout;
    // Looked at after ReadProfile, which may have filled iccProfile_. A profile named by URI
    // counts as well.
    const bool hasProfile = input_.hasProfileURI() || iccProfile_;
    // An n-channel image without a profile keeps at most its first four channels: six become four,
    // three stay three. layout_ still describes all of them, so the rest are read and passed over.
    info_ = {
        .width = header.width,
        .height = header.height,
        .dpiX = XPSImageTruncateDpi(header.dpiX),
        .dpiY = XPSImageTruncateDpi(header.dpiY),
        .components = header.nChannel && !hasProfile ? std::min(layout_.channels, kCMYKChannels) : layout_.channels,
        .bitsPerComponent = static_cast<uint16_t>(layout_.sample == XPSWMPhotoSample::kOneBit ? 1 : 8),
        .extendedRange = layout_.IsExtendedRange(),
        .hasAlpha = layout_.hasAlpha != 0};
    PMPool& pool = input_.pool();
    // The size test comes first, so that an oversized image allocates nothing. pixels_ holds one
    // row as the codec writes it, colors_ and alphas_ the same row reduced.
    const bool allocated = !info_.isTooLarge() && pixels_.Allocate(pool, layout_.RowBytes(info_.width)) &&
                           colors_.Allocate(pool, info_.rowBytes()) &&
                           (!info_.hasAlpha || alphas_.Allocate(pool, info_.width));
    return allocated ? XPSErrorCode::kOk : XPSErrorCode::kOutOfMemory;
  }

 private:
  static constexpr uint8_t kCMYKChannels = 4;

  // The child must not be able to pass off its failure as "clipped out" or as an action.
  static XPSErrorCode Checked(XPSErrorCode code) {
    // The range test relies on the order of the enumerators, so a code added between these two is
    // let through.
    const bool known = code == XPSErrorCode::kOk || code == XPSErrorCode::kSpecial ||
                       (code >= XPSErrorCode::kIncorrectType && code <= XPSErrorCode::kInvalidParameter);
    return known ? code : XPSErrorCode::kInvalidJpegXr;
  }

  XPSErrorCode ReadProfile(const XPSWMPhotoHeader& header) {
    // A zero offset or size means there is no embedded profile, which is no error; iccProfile_
    // stays empty.
    if (header.profileOffset == 0 || header.profileSize == 0) return XPSErrorCode::kOk;
    // ReadAt fills with zeros past the end of the part, so a profile that overruns it has to be
    // refused here. It also keeps the child from asking for a buffer larger than the part.
    if (SizeSum(header.profileOffset, header.profileSize) > part_.size()) return XPSErrorCode::kInvalidJpegXr;
    if (!iccProfile_.Allocate(input_.pool(), header.profileSize)) return XPSErrorCode::kOutOfMemory;
    return part_.ReadAt(header.profileOffset, iccProfile_.span());
  }

  XPSErrorCode DecodeRow(uint32_t y, XPSImageRow& row) override {
    // Rows 0, 16, 32 and so on are preceded by a status code. Rows must therefore be asked for
    // from 0 upwards, or a code would be taken for pixels.
    if (y % kXPSWMPhotoBandRows == 0) {
      XPSErrorCode status;
      if (!codec_.Read(&status, sizeof status)) return XPSErrorCode::kInvalidJpegXr;
      RETURN_IF_FAILED(Checked(status));
    }
    input_.pool().work().Charge(info_.rowBytes() * cost::kIsolatedSample);
    // Takes exactly one row, as pixels_ was allocated with RowBytes of the width.
    if (!codec_.Read(pixels_.data(), pixels_.size())) return XPSErrorCode::kInvalidJpegXr;
    XPSWMPhotoConvertRow(layout_, pixels_.data(), info_.width, info_.components, colors_.data(), alphas_.data());
    // The row points into the decoder's own buffers, which the next call overwrites.
    row = {colors_.data(), alphas_.data()};
    return XPSErrorCode::kOk;
  }

  XPSImageInput& input_;
  // Declared ahead of codec_, and so destroyed after it, because the task was given a pointer to
  // this window.
  XPSWMPhotoWindow part_;
  IsolatedTask codec_;
  XPSWMPhotoLayout layout_{};
  PoolBuffer<uint8_t> pixels_;
  PoolBuffer<uint8_t> colors_;
  PoolBuffer<uint8_t> alphas_;
};

}  // namespace

XPSErrorCode XPSReadWMPhotoImage(XPSImageInput& input, PoolPtr<XPSImageDecoder>& decoder) {
  uint8_t signature[4];
  size_t count = 0;
  RETURN_IF_FAILED(input.Read(signature, count));
  // Four bytes must be there, but the last is not compared. The bytes taken here are not lost to
  // the decoder, since the window rewinds the input before it reads.
  if (count < sizeof signature || !AsText(signature).starts_with("II\xBC")) return XPSErrorCode::kSpecial;
  return XPSOpenImageDecoder<XPSWMPhotoDecoder>(input, decoder);
}

}  // namespace inkcount
