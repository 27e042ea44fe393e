// TIFF images in strips: gray, palette, RGB and separated, of 1 to 16 bits, with their samples together or in planes.
// The layout is checked against the library's scanline size once; after that no row can be read beyond its end.
#include <algorithm>
#include <array>

#include "xpsrip/xps/image/decoder.h"
#include "xpsrip/xps/image/samples.h"
#include "xpsrip/xps/image/tiff_file.h"

namespace inkcount {
namespace {

// One sample of every pixel in a scanline: the samples `first`, `first` + `stride`, and so on.
struct Channel {
  const uint8_t* scanline;
  size_t first;
  size_t stride;
};

// Samples narrower than a byte are packed from the high bit down. With 4 bits, index 3 falls in
// byte 1 with a shift of 8 - 4 - 4 = 0, which is its low half. 16-bit samples are read in native
// order, since libtiff has already swapped them.
template <int Bits>
unsigned SampleAt(const uint8_t* scanline, size_t index) {
  if constexpr (Bits == 16) {
    return LoadUnaligned<uint16_t>(scanline + 2 * index);
  } else {
    return scanline[index * Bits / 8] >> (8 - Bits - index * Bits % 8) & ((1 << Bits) - 1);
  }
}

// Calls `use(x, sample, the sample as 8 bits)` for each pixel.
template <int Bits, typename Use>
void ForEachSampleOf(Channel channel, size_t width, Use use) {
  for (size_t x = 0; x < width; ++x) {
    const unsigned sample = SampleAt<Bits>(channel.scanline, channel.first + x * channel.stride);
    // The factor is exact for each narrow depth: 255, 85, 17 and 1 for 1, 2, 4 and 8 bits. A 4-bit
    // 9 becomes 153, and the largest sample becomes 255.
    use(x, sample, Bits == 16 ? XPSImageNarrow16To8(sample) : static_cast<uint8_t>(sample * (255 / ((1 << Bits) - 1))));
  }
}

// Turns the run-time depth into a template argument, so the inner loops have constant shifts. The
// default stands for 16 bits alone, because CheckDepth has refused the other depths before a row
// is unpacked.
template <typename Use>
void ForEachSample(int bits, Channel channel, size_t width, Use use) {
  switch (bits) {
    case 1: return ForEachSampleOf<1>(channel, width, use);
    case 2: return ForEachSampleOf<2>(channel, width, use);
    case 4: return ForEachSampleOf<4>(channel, width, use);
    case 8: return ForEachSampleOf<8>(channel, width, use);
    default: return ForEachSampleOf<16>(channel, width, use);
  }
}

// Open reads the tags and settles the layout; buffers and palette wait until row 0 is asked for.
// Rows must then be asked for in order from 0, because DecodeRow refills its scanlines only at the
// first row of each held group.
class XPSTIFFDecoder final : public XPSImageDecoder {
 public:
  explicit XPSTIFFDecoder(XPSImageInput& input) : input_(input), file_(input) {}

  XPSErrorCode Open() {
    RETURN_IF_FAILED(file_.Open());
    info_.width = file_.Field<uint32_t>(TIFFTAG_IMAGEWIDTH);
    info_.height = file_.Field<uint32_t>(TIFFTAG_IMAGELENGTH);
    info_.dpiX = Resolution(TIFFTAG_XRESOLUTION);
    info_.dpiY = Resolution(TIFFTAG_YRESOLUTION);
    // Needs the width set above, which it measures against the scanline size.
    RETURN_IF_FAILED(ReadLayout());
    if (info_.isTooLarge()) return XPSErrorCode::kOutOfMemory;

    uint32_t profileSize = 0;
    const uint8_t* profile = nullptr;
    // Without a profile tag, the size stays 0 and the pointer null.
    TIFFGetField(file_.handle(), TIFFTAG_ICCPROFILE, &profileSize, &profile);
    return KeepProfile(input_.pool(), {profile, profileSize}) ? XPSErrorCode::kOk : XPSErrorCode::kOutOfMemory;
  }

 private:
  static constexpr int kMaxSamples = 16;

  uint16_t Resolution(uint32_t tag) const {
    // Stays 0 when the tag is absent, and goes through the same conversion. The unit defaults to
    // inches in libtiff.
    float value = 0;
    TIFFGetField(file_.handle(), tag, &value);
    const bool metric = file_.Field<uint16_t>(TIFFTAG_RESOLUTIONUNIT) == RESUNIT_CENTIMETER;
    return metric ? XPSImageDpiOfMetric(value, kCentimetresPerInch) : XPSImageTruncateDpi(value);
  }

  // How many samples of a pixel make its colour; 0 for a colour model that we cannot deliver.
  int ColorSamples() const {
    switch (photometric_) {
      case PHOTOMETRIC_MINISWHITE:
      case PHOTOMETRIC_MINISBLACK:
      case PHOTOMETRIC_PALETTE:
      case PHOTOMETRIC_MASK: return 1;
      case PHOTOMETRIC_RGB: return 3;
      // The library would pass off every ink beyond the fourth as an extra sample.
      case PHOTOMETRIC_SEPARATED: return samples_ - SaturateCast<uint16_t>(file_.StoredCount(TIFFTAG_EXTRASAMPLES));
      default: return 0;
    }
  }

  // Settles every layout field that the row functions rely on. The order counts: ColorSamples
  // reads samples_ and photometric_, and the alpha test reads colorSamples_.
  XPSErrorCode ReadLayout() {
    bits_ = file_.Field<uint16_t>(TIFFTAG_BITSPERSAMPLE);
    samples_ = file_.Field<uint16_t>(TIFFTAG_SAMPLESPERPIXEL);
    // With a single sample both arrangements are the same, so it is treated as contiguous.
    separate_ = samples_ > 1 && file_.Field<uint16_t>(TIFFTAG_PLANARCONFIG) != PLANARCONFIG_CONTIG;
    compression_ = file_.Field<uint16_t>(TIFFTAG_COMPRESSION);
    photometric_ = file_.Field<uint16_t>(TIFFTAG_PHOTOMETRIC, samples_ >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE);
    // The JPEG codec can convert such pixels to RGB itself. This has to be asked for before
    // TIFFScanlineSize, whose answer depends on it. Other YCbCr images get 0 from ColorSamples and
    // are refused.
    if (photometric_ == PHOTOMETRIC_YCBCR && compression_ == COMPRESSION_JPEG && !separate_) {
      TIFFSetField(file_.handle(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      photometric_ = PHOTOMETRIC_RGB;
    }

    uint16_t extraCount = 0;
    const uint16_t* extras = nullptr;
    TIFFGetFieldDefaulted(file_.handle(), TIFFTAG_EXTRASAMPLES, &extraCount, &extras);
    colorSamples_ = ColorSamples();
    // The colour count of a separated image can be zero or negative, when the file lists as many
    // extra samples as the pixel has or more.
    if (colorSamples_ < 1 || colorSamples_ > samples_ || samples_ > kMaxSamples) return XPSErrorCode::kIncorrectType;
    info_.components = static_cast<uint16_t>(photometric_ == PHOTOMETRIC_PALETTE ? 3 : colorSamples_);
    // Unpack turns a one-bit palette row into whole bytes of RGB, so it must not be announced as
    // one-bit.
    info_.bitsPerComponent = photometric_ == PHOTOMETRIC_PALETTE && bits_ == 1 ? 8 : bits_;
    // Only the first extra sample can be alpha. An unspecified one counts as alpha too, except in
    // a mask. Testing extraCount first keeps `extras` from being read when it is null.
    info_.hasAlpha = extraCount > 0 && colorSamples_ < samples_ && extras[0] <= EXTRASAMPLE_UNASSALPHA &&
                     (extras[0] != EXTRASAMPLE_UNSPECIFIED || photometric_ != PHOTOMETRIC_MASK);
    premultiplied_ = info_.hasAlpha && extras[0] == EXTRASAMPLE_ASSOCALPHA;

    scanlineBytes_ = ToSize(TIFFScanlineSize(file_.handle()));
    if (file_.failed()) return XPSErrorCode::kInvalidTiff;
    // Compared in bits, so that partly filled bytes need no rounding. A row of 100 RGB pixels of 8
    // bits needs 2400 bits, or 300 bytes; in planes, each scanline needs only 100.
    const size_t neededBits = SizeProduct(info_.width, separate_ ? 1 : samples_, bits_);
    return SizeProduct(scanlineBytes_, 8) >= neededBits ? XPSErrorCode::kOk : XPSErrorCode::kIncorrectType;
  }

  XPSErrorCode CheckDepth() const {
    if (bits_ == 2 || bits_ == 4 || bits_ == 8 || bits_ == 16 || (bits_ == 1 && samples_ == 1))
      return XPSErrorCode::kOk;
    if (photometric_ == PHOTOMETRIC_PALETTE) return XPSErrorCode::kIncorrectType;
    return XPSReportError(input_.log(), XPSErrorCode::kIncorrectType, "Unsupported image component bit-depth %d",
                          bits_);
  }

  // Most images come out of the library just as we deliver them.
  bool needsUnpacking() const {
    // When this is false, the pixels are contiguous, and DecodeRow hands out the scanline itself
    // without allocating colors_.
    return samples_ != info_.components || separate_ || photometric_ == PHOTOMETRIC_PALETTE ||
           (bits_ != 1 && bits_ != 8);
  }

  // Runs once, at row 0, so an unsupported depth or a missing palette shows up there and not in
  // Open. For planes, a whole strip of each is held; a strip length beyond the image is cut to its
  // height.
  XPSErrorCode Start() {
    RETURN_IF_FAILED(CheckDepth());
    if (photometric_ == PHOTOMETRIC_PALETTE) RETURN_IF_FAILED(ReadPalette());
    // Planes cannot be read a row at a time by turns, since a compressed strip can only be decoded from its start.
    heldRows_ = separate_ ? std::clamp(file_.Field<uint32_t>(TIFFTAG_ROWSPERSTRIP), 1u, info_.height) : 1;
    PMPool& pool = input_.pool();
    // Zeroed, so that bytes the library leaves unwritten have a defined value.
    const bool allocated = scanlines_.AllocateZeroed(pool, SizeProduct(scanlineBytes_, heldRows_, planeCount())) &&
                           (!needsUnpacking() || colors_.Allocate(pool, info_.rowBytes())) &&
                           (!info_.hasAlpha || alphas_.Allocate(pool, info_.width));
    return allocated ? XPSErrorCode::kOk : XPSErrorCode::kOutOfMemory;
  }

  // Some writers put 8-bit values into the map's 16-bit entries.
  XPSErrorCode ReadPalette() {
    if (!TIFFGetField(file_.handle(), TIFFTAG_COLORMAP, &palette_[0], &palette_[1], &palette_[2])) {
      return XPSErrorCode::kInvalidTiff;
    }
    const auto isWide = [this](const uint16_t* map) {
      return std::any_of(map, map + (1 << bits_), [](uint16_t entry) { return entry > 255; });
    };
    // One entry above 255 in one of the maps makes all three count as 16-bit: 0xFF00 is then
    // shifted to 255. Otherwise an entry of 200 is used as it is.
    paletteShift_ = std::any_of(palette_.begin(), palette_.end(), isWide) ? 8 : 0;
    return XPSErrorCode::kOk;
  }

  // Extra planes after the alpha are never read.
  int planeCount() const { return separate_ ? colorSamples_ + info_.hasAlpha : 1; }
  // The planes lie one after another, each with heldRows_ rows. With 16 held rows, row 37 of plane
  // 1 is at row 16 + 5 = 21 of the buffer.
  uint8_t* scanline(int plane, uint32_t y) const {
    return scanlines_.data() + (size_t{heldRows_} * plane + y % heldRows_) * scanlineBytes_;
  }
  // The alpha of contiguous RGBA is sample 3: first 3, stride 4. In planes it is plane 3, with
  // first 0 and stride 1.
  Channel channel(int sample, uint32_t y) const {
    return separate_ ? Channel{scanline(sample, y), 0, 1} : Channel{scanline(0, y), ToSize(sample), samples_};
  }

  bool ReadScanlinesFrom(uint32_t first) {
    // The whole buffer is charged to the pool's work allowance before decoding; a refusal ends the
    // image like a decoding error.
    if (!input_.pool().work().Spend(scanlines_.size())) return false;
    // The last group may be short: with 100 rows held 16 at a time, the one from 96 ends at 100.
    const uint32_t end = std::min(first + heldRows_, info_.height);
    for (int plane = 0; plane < planeCount(); ++plane) {
      for (uint32_t y = first; y < end; ++y) {
        if (TIFFReadScanline(file_.handle(), scanline(plane, y), y, static_cast<uint16_t>(plane)) < 0) return false;
      }
    }
    // Catches errors that the library reported through the handler while its return value looked
    // fine.
    return !file_.failed();
  }

  // Colours and alpha are both brought to 8 bits before the division by alpha, which needs them on
  // the same scale.
  void Unpack(uint32_t y) {
    const auto widen = [&](int sample, uint8_t* out, size_t step) {
      ForEachSample(bits_, channel(sample, y), info_.width,
                    [=](size_t x, unsigned, uint8_t value) { out[x * step] = value; });
    };
    if (photometric_ == PHOTOMETRIC_PALETTE) {
      // The index has bits_ bits, so it stays within the 1 << bits_ entries of each map.
      ForEachSample(bits_, channel(0, y), info_.width, [this](size_t x, unsigned index, uint8_t) {
        for (size_t k = 0; k < 3; ++k) colors_[3 * x + k] = static_cast<uint8_t>(palette_[k][index] >> paletteShift_);
      });
    } else {
      for (int k = 0; k < colorSamples_; ++k) widen(k, colors_.data() + k, colorSamples_);
    }
    if (info_.hasAlpha) widen(colorSamples_, alphas_.data(), 1);
    if (premultiplied_) XPSImageUnpremultiply(colors_.data(), alphas_.data(), info_.width, info_.components);
  }

  // In modified Huffman coding a set bit is black, whatever the file says.
  bool hasOppositeSense() const {
    // In a delivered one-bit row a set bit is dark, whereas in deeper samples 0 is dark. So it is
    // the black-is-zero images that need inverting at one bit, and the white-is-zero ones at other
    // depths.
    if (bits_ != 1) return photometric_ == PHOTOMETRIC_MINISWHITE;
    return photometric_ == PHOTOMETRIC_MINISBLACK && compression_ != COMPRESSION_CCITTRLE;
  }

  XPSErrorCode DecodeRow(uint32_t y, XPSImageRow& row) override {
    if (y == 0) RETURN_IF_FAILED(Start());
    if (y % heldRows_ == 0 && !ReadScanlinesFrom(y)) return XPSErrorCode::kInvalidTiff;
    if (needsUnpacking()) Unpack(y);
    // Inverting the scanline in place is harmless: without unpacking one row is held, and it is
    // decoded afresh for each y.
    uint8_t* colors = needsUnpacking() ? colors_.data() : scanline(0, y);
    if (hasOppositeSense()) XPSImageInvert(colors, info_.rowBytes());
    row = {colors, alphas_.data()};
    return XPSErrorCode::kOk;
  }

  XPSImageInput& input_;
  XPSTIFFFile file_;

  uint16_t samples_ = 0;  // in a pixel: the colour's, then alpha, then any that are ignored
  int colorSamples_ = 0;
  uint16_t bits_ = 0;  // of a sample in the file
  uint16_t photometric_ = 0;
  uint16_t compression_ = 0;
  bool separate_ = false;
  bool premultiplied_ = false;
  // Borrowed from libtiff, and valid only while file_ keeps the handle open.
  std::array<const uint16_t*, 3> palette_{};
  int paletteShift_ = 0;

  size_t scanlineBytes_ = 0;
  uint32_t heldRows_ = 1;  // of each plane
  PoolBuffer<uint8_t> scanlines_;
  PoolBuffer<uint8_t> colors_;
  PoolBuffer<uint8_t> alphas_;
};

}  // namespace

XPSErrorCode XPSReadTIFFImage(XPSImageInput& input, PoolPtr<XPSImageDecoder>& decoder) {
  return XPSOpenImageDecoder<XPSTIFFDecoder>(input, decoder);
}

}  // namespace inkcount
