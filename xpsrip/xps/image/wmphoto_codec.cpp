// Drives jxrlib in the decoding process. That process ends when the image does, so nothing is released here, and its
// memory is bounded from outside. This is the only file that sees the library's headers and their many macros.
#include "xpsrip/xps/image/wmphoto_codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "xpsrip/xps/image/wmphoto_window.h"

#define __ANSI__
#include <JXRGlue.h>
#undef Failed
#undef min
#undef max

namespace inkcount {
namespace {

// Decodes a JPEG XR part with jxrlib and writes the result to an IsolatedOutput as one sequence of
// bytes. XPSWMPhotoDecode runs a Codec, which first sends a header with a status, then bands of
// rows, each preceded by a status of its own. The library pulls its input through WindowStream,
// which remembers a failed read. An image without an orientation is decoded band by band; one with
// an orientation is decoded whole, then turned row by row into the bands. The library's results
// are mapped to XPSErrorCode before they are sent.
XPSErrorCode XPSWMPhotoErrorCode(ERR result) {
  switch (result) {
    case WMP_errSuccess: return XPSErrorCode::kOk;
    case WMP_errUnsupportedFormat: return XPSErrorCode::kSpecial;
    case WMP_errOutOfMemory: return XPSErrorCode::kOutOfMemory;
    case WMP_errFileIO: return XPSErrorCode::kIoError;
    case WMP_errInvalidParameter:
    case WMP_errInvalidArgument: return XPSErrorCode::kInvalidParameter;
    case WMP_errIncorrectCodecVersion:
    case WMP_errBufferOverflow:
    case WMP_errAbstractMethod:
    case WMP_errNotYetImplemented:
    case WMP_errFail: return XPSErrorCode::kInvalidJpegXr;
    default: return XPSErrorCode::kUnmappedJpegXr;
  }
}

// Presents the part to the library as its C stream. The callbacks are lambdas without captures, so
// they fit plain function pointers, and they find the object by casting the stream pointer back in
// Of. Callbacks not set here are left null by WMPStream{}.
class WindowStream : public WMPStream {
 public:
  explicit WindowStream(XPSWMPhotoWindow& part) : WMPStream{}, part_(part) {
    // Nothing to close: the stream is a member of Codec, not of the library.
    Close = [](WMPStream**) -> ERR { return WMP_errSuccess; };
    EOS = [](WMPStream* me) -> Bool { return Of(me).position_ >= Of(me).part_.size(); };
    Read = [](WMPStream* me, void* data, size_t size) { return Of(me).Take({static_cast<uint8_t*>(data), size}); };
    // The position is taken unchecked; a bad one comes to light only when Take reads there.
    SetPos = [](WMPStream* me, size_t position) -> ERR { return Of(me).position_ = position, WMP_errSuccess; };
    GetPos = [](WMPStream* me, size_t* position) -> ERR { return *position = Of(me).position_, WMP_errSuccess; };
  }

  // The library ignores the results of most of its reads.
  bool failed() const { return failed_; }

 private:
  static WindowStream& Of(WMPStream* stream) { return *static_cast<WindowStream*>(stream); }

  ERR Take(MutableBytes out) {
    // After one failure the part is not read again, and every later read fails too. The position
    // still advances, so GetPos agrees with what the library has asked for.
    failed_ = failed_ || Failed(part_.ReadAt(position_, out));
    position_ += out.size();
    return failed_ ? WMP_errFileIO : WMP_errSuccess;
  }

  XPSWMPhotoWindow& part_;
  size_t position_ = 0;
  bool failed_ = false;
};

std::optional<XPSWMPhotoSample> SampleOf(const PKPixelInfo& format) {
  using enum XPSWMPhotoSample;
  // Tested before the depth, because a shared exponent is a matter of the colour format and the
  // depth alone does not show it.
  if (format.cfColorFormat == CF_RGBE) return kSharedExponent;
  switch (format.bdBitDepth) {
    case BD_1: return kOneBit;
    case BD_8: return kUnsigned8;
    case BD_16: return kUnsigned16;
    case BD_16S: return kFixed16;
    case BD_16F: return kHalf;
    case BD_32S: return kFixed32;
    case BD_32F: return kFloat;
    case BD_5: return kPacked555;
    case BD_565: return kPacked565;
    case BD_10: return kPacked101010;
    default: return std::nullopt;
  }
}

// The library's table does not mark them all.
bool IsPremultiplied(const PKPixelFormatGUID& guid) {
  const auto formats = {&GUID_PKPixelFormat32bppPBGRA, &GUID_PKPixelFormat32bppPRGBA, &GUID_PKPixelFormat64bppPRGBA,
                        &GUID_PKPixelFormat128bppPRGBAFloat};
  return std::any_of(formats.begin(), formats.end(),
                     [&](const GUID* f) { return std::memcmp(f, &guid, sizeof guid) == 0; });
}

// Reduces the library's pixel description to a layout, or to nullopt for a colour format or depth
// that is not handled, which ReadHeader reports as an invalid image.
std::optional<XPSWMPhotoLayout> LayoutOf(const PKPixelInfo& format) {
  const bool hasAlpha = format.grBit & PK_pixfmtHasAlpha;
  size_t channels;
  switch (format.cfColorFormat) {
    case Y_ONLY: channels = 1; break;
    case CF_RGB:
    case CF_RGBE: channels = 3; break;
    case CMYK: channels = 4; break;
    // The library's count includes the alpha here: 6 channels with alpha leave 5 of colour.
    case NCOMPONENT: channels = format.cChannel - hasAlpha; break;
    default: return std::nullopt;
  }
  const std::optional<XPSWMPhotoSample> sample = SampleOf(format);
  if (!sample) return std::nullopt;
  return XPSWMPhotoLayout{*sample,  static_cast<uint8_t>(channels),       static_cast<uint8_t>(format.cbitUnit),
                          hasAlpha, IsPremultiplied(*format.pGUIDPixFmt), (format.grBit & PK_pixfmtBGR) != 0};
}

// Rows of pixels, with the margins that the codec's macroblocks may write into.
struct Raster {
  // Rounds the width up to whole macroblocks before computing the bytes: 100 pixels of 24 bits
  // become 112, or 336 bytes, which are then aligned. Two macroblock rows are added below the
  // height.
  static std::optional<Raster> Make(const XPSWMPhotoLayout& layout, size_t width, size_t height) {
    const size_t stride =
        AlignUp<size_t>(layout.RowBytes(AlignUp<size_t>(width, MB_WIDTH_PIXEL)), FRAMEBUFFER_ALIGNMENT);
    auto* data = static_cast<uint8_t*>(std::calloc(height + 2 * MB_HEIGHT_PIXEL, stride));
    // Copy takes the stride as a U32, so a wider one is refused. Callers report both that and a
    // failed allocation as out of memory.
    return data && std::in_range<U32>(stride) ? std::optional(Raster{data, stride}) : std::nullopt;
  }

  uint8_t* row(size_t y) const { return data + y * stride; }

  uint8_t* data;
  size_t stride;
};

class Codec {
 public:
  Codec(XPSWMPhotoWindow& part, const IsolatedOutput& output) : part_(part), stream_(part), output_(output) {}

  void Run() {
    // The header goes out even on failure. It is filled in only at the end of ReadHeader, so a
    // failed one carries its status and otherwise initial values.
    header_.status = ReadHeader();
    output_.Write(&header_, sizeof header_);
    if (Failed(header_.status)) return;
    const XPSErrorCode failure = orientation_ == O_NONE ? SendAsStored() : SendOriented();
    // The code stands where the next band's status would, so a reader that checks the status
    // before each band meets it there.
    if (Failed(failure)) output_.Write(&failure, sizeof failure);
  }

 private:
  XPSErrorCode ReadHeader() {
    RETURN_IF_FAILED(XPSWMPhotoErrorCode(PKImageDecode_Create_WMP(&decoder_)));
    RETURN_IF_FAILED(XPSWMPhotoErrorCode(decoder_->Initialize(decoder_, &stream_)));
    PKPixelInfo format{&decoder_->guidPixFormat};
    RETURN_IF_FAILED(XPSWMPhotoErrorCode(PixelFormatLookup(&format, LOOKUP_FORWARD)));
    const std::optional<XPSWMPhotoLayout> layout = LayoutOf(format);
    const WmpDEMisc& container = decoder_->WMP.wmiDEMisc;
    // Of the alpha plane, some encoders record the end in place of the length.
    const size_t end = std::max({SizeSum(container.uImageOffset, container.uImageByteCount),
                                 size_t{container.uAlphaOffset}, size_t{container.uAlphaByteCount}});
    // Refuses a part that ends before its image data does, before the header promises pixels. Data
    // at offset 200 with 1000 bytes needs a part of at least 1200.
    if (!layout || end > part_.size()) return XPSErrorCode::kInvalidJpegXr;

    constexpr U8 kColorAndAlpha = 2;
    // Without this the alpha plane's decoding would depend on the library's own setting, while the
    // layout already promises alpha or its absence.
    decoder_->WMP.wmiSCP.uAlphaMode = layout->hasAlpha ? kColorAndAlpha : 0;
    // The library cannot turn an image while it decodes in bands.
    orientation_ = std::exchange(decoder_->WMP.wmiI.oOrientation, O_NONE);
    // The alpha plane has its own orientation, and must stay aligned with the colours.
    decoder_->WMP.wmiI_Alpha.oOrientation = O_NONE;
    // A value outside the enumeration is treated as no orientation.
    if (orientation_ >= O_MAX) orientation_ = O_NONE;
    // The orientations from O_RCW on include a quarter turn, which swaps the sides: 4000 by 3000
    // stored is announced as 3000 by 4000.
    const bool turned = orientation_ >= O_RCW;
    header_ = {XPSErrorCode::kOk,
               turned ? decoder_->uHeight : decoder_->uWidth,
               turned ? decoder_->uWidth : decoder_->uHeight,
               decoder_->fResX,
               decoder_->fResY,
               container.uColorProfileOffset,
               container.uColorProfileByteCount,
               *layout,
               format.cfColorFormat == NCOMPONENT};
    return XPSErrorCode::kOk;
  }

  XPSErrorCode Decode(uint32_t firstRow, uint32_t rows, const Raster& raster) {
    const PKRect area{0, static_cast<I32>(firstRow), static_cast<I32>(decoder_->uWidth), static_cast<I32>(rows)};
    const ERR result = decoder_->Copy(decoder_, &area, raster.data, static_cast<U32>(raster.stride));
    if (result == WMP_errOutOfMemory) return XPSErrorCode::kOutOfMemory;
    // A successful result is not enough, since the library may have carried on after a failed
    // read.
    return result < 0 || stream_.failed() ? XPSErrorCode::kInvalidJpegXr : XPSErrorCode::kOk;
  }

  // `fill(first row, rows, band)` makes each band.
  template <typename Fill>
  XPSErrorCode SendBands(Fill fill) {
    // One band buffer serves the whole image, so each band must be written out before the next is
    // filled.
    const std::optional<Raster> band = Raster::Make(header_.layout, header_.width, kXPSWMPhotoBandRows);
    if (!band) return XPSErrorCode::kOutOfMemory;
    for (uint32_t y = 0; y < header_.height; y += kXPSWMPhotoBandRows) {
      const uint32_t rows = std::min(kXPSWMPhotoBandRows, header_.height - y);
      RETURN_IF_FAILED(fill(y, rows, *band));
      // Sent only once the band is filled; a failing `fill` returns before this, and Run sends its
      // code instead.
      const XPSErrorCode ok = XPSErrorCode::kOk;
      output_.Write(&ok, sizeof ok);
      // Only the pixels go out, without margin or alignment: 300 bytes for 100 pixels of 24 bits.
      for (uint32_t i = 0; i < rows; ++i) output_.Write(band->row(i), header_.layout.RowBytes(header_.width));
    }
    return XPSErrorCode::kOk;
  }

  XPSErrorCode SendAsStored() {
    return SendBands([this](uint32_t y, uint32_t rows, const Raster& band) { return Decode(y, rows, band); });
  }

  XPSErrorCode SendOriented() {
    // A turned row takes one pixel from each stored row, so the whole image must be in memory
    // first.
    const std::optional<Raster> stored = Raster::Make(header_.layout, decoder_->uWidth, decoder_->uHeight);
    if (!stored) return XPSErrorCode::kOutOfMemory;
    RETURN_IF_FAILED(Decode(0, decoder_->uHeight, *stored));
    return SendBands([&](uint32_t y, uint32_t rows, const Raster& band) {
      for (uint32_t i = 0; i < rows; ++i) OrientRow(*stored, y + i, band.row(i));
      return XPSErrorCode::kOk;
    });
  }

  // An orientation is a clockwise quarter turn, if any, followed by the flips.
  void OrientRow(const Raster& stored, size_t y, uint8_t* out) const {
    // 0 for one-bit pixels, which are then copied bit by bit below.
    const size_t pixelBytes = header_.layout.bitsPerPixel / 8;
    // The one-bit branch only sets bits, and the band still holds the rows before.
    std::memset(out, 0, header_.layout.RowBytes(header_.width));
    // Works back from output to stored pixel, so the flips are undone first and the turn last. For
    // 4 by 3 stored and only a quarter turn, output x 0, y 1 comes from row 3 - 1 - 0 = 2, column
    // 1.
    if (orientation_ & O_FLIPV) y = header_.height - 1 - y;
    for (size_t i = 0; i < header_.width; ++i) {
      const size_t x = orientation_ & O_FLIPH ? header_.width - 1 - i : i;
      const uint8_t* row = stored.row(orientation_ & O_RCW ? header_.width - 1 - x : y);
      const size_t column = orientation_ & O_RCW ? y : x;
      if (pixelBytes > 0) {
        std::memcpy(out + i * pixelBytes, row + column * pixelBytes, pixelBytes);
      } else if (row[column / 8] & 0x80 >> column % 8) {
        // Bits count from the high end: pixel 10 is mask 0x20 of byte 1.
        out[i / 8] |= 0x80 >> i % 8;
      }
    }
  }

  XPSWMPhotoWindow& part_;
  WindowStream stream_;
  const IsolatedOutput& output_;
  PKImageDecode* decoder_ = nullptr;
  ORIENTATION orientation_ = O_NONE;
  XPSWMPhotoHeader header_{};
};

}  // namespace

// `part` must point to an XPSWMPhotoWindow; the cast cannot check it.
void XPSWMPhotoDecode(void* part, const IsolatedOutput& output) {
  Codec(*static_cast<XPSWMPhotoWindow*>(part), output).Run();
}

}  // namespace inkcount
