/*
 * Makes synthetic images and encodes them as PNG, JPEG, TIFF and JPEG XR files held in strings.
 * MakePhoto and MakeNoise fill a TestImage through MakeImage, from generators with a fixed seed,
 * so equal arguments give equal images. The encoders take their rows from PackedRow, which turns
 * samples into the tight byte layout the libraries expect. PNG and JPEG are written straight to
 * memory, while TIFF and JPEG XR go through a ScratchFile, which is read once the library has
 * closed its side.
 */
#include "tests/support/test_images.h"

#include <png.h>
#include <sys/mman.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

// clang-format off
#include <jpeglib.h>
#define __ANSI__
#include <JXRGlue.h>
#undef min
#undef max
// clang-format on

// Present only under a sanitizer.
extern "C" [[gnu::weak]] void __lsan_disable();
extern "C" [[gnu::weak]] void __lsan_enable();

namespace inkcount {
namespace {

// `sample` answers on a 16-bit scale whatever the depth, and the top `bits` bits are kept: 0xABCD
// becomes 0xAB at 8 bits and 1 at 1 bit. A floating-point result has to lie within 0 to 65535 for
// the cast. The nesting of the loops gives the order that TestImage::at() indexes.
template <typename Sample>
TestImage MakeImage(int width, int height, int channels, int bits, Sample sample) {
  TestImage image{width, height, channels, bits};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int k = 0; k < channels; ++k) image.samples.push_back(static_cast<uint16_t>(sample(x, y, k)) >> (16 - bits));
    }
  }
  return image;
}

// A file in memory, for the libraries that seek while they write.
class ScratchFile {
 public:
  ~ScratchFile() { close(descriptor_); }

  // Opening this path gives the library a descriptor of its own on the same memory, so its closing
  // the file leaves the contents in place until the destructor runs.
  std::string path() const { return "/proc/self/fd/" + std::to_string(descriptor_); }
  std::string contents() const {
    // Seeking to the end yields the size, and pread then reads from the start without regard to
    // the position left there.
    std::string bytes(lseek(descriptor_, 0, SEEK_END), '\0');
    bytes.resize(pread(descriptor_, bytes.data(), bytes.size(), 0));
    return bytes;
  }

 private:
  int descriptor_ = memfd_create("image", 0);
};

const uint8_t* BytesOf(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// In the order of JXRFormat.
const PKPixelFormatGUID* const kJXRFormats[] = {
    &GUID_PKPixelFormatBlackWhite,   &GUID_PKPixelFormat8bppGray,       &GUID_PKPixelFormat16bppGray,
    &GUID_PKPixelFormat24bppRGB,     &GUID_PKPixelFormat24bppBGR,       &GUID_PKPixelFormat32bppBGR,
    &GUID_PKPixelFormat32bppBGRA,    &GUID_PKPixelFormat32bppPBGRA,     &GUID_PKPixelFormat48bppRGB,
    &GUID_PKPixelFormat64bppRGBA,    &GUID_PKPixelFormat16bppRGB555,    &GUID_PKPixelFormat16bppRGB565,
    &GUID_PKPixelFormat48bppRGBHalf, &GUID_PKPixelFormat64bppRGBHalf,   &GUID_PKPixelFormat128bppRGBFloat,
    &GUID_PKPixelFormat32bppCMYK,    &GUID_PKPixelFormat40bppCMYKAlpha, &GUID_PKPixelFormat40bpp5Channels,
};

}  // namespace

std::vector<uint8_t> TestImage::PackedRow(int y, int firstChannel, int channelCount) const {
  // Rounded up to whole bytes: five 1-bit samples take (5 + 7) / 8 = 1 byte. The zero fill
  // matters, since samples below 16 bits are ORed in.
  std::vector<uint8_t> row((size_t(width) * channelCount * bits + 7) / 8);
  for (size_t i = 0; i < size_t(width) * channelCount; ++i) {
    const uint16_t sample = at(i / channelCount, y, firstChannel + i % channelCount);
    if (bits == 16) {
      std::memcpy(&row[2 * i], &sample, 2);
    } else {
      // With 4 bits, sample 2 goes to byte 1 shifted by 8 - 4 - 0 = 4, and sample 3 to the same
      // byte shifted by 0. This needs a depth that divides 8 and samples with no bits set above
      // it.
      row[i * bits / 8] |= sample << (8 - bits - i * bits % 8);
    }
  }
  return row;
}

TestImage MakePhoto(int width, int height, int channels, int bits) {
  std::minstd_rand grain;
  return MakeImage(width, height, channels, bits, [&](int x, int y, int k) {
    // Stays between 2000 and 63023, within the 16 bits that MakeImage casts to. The divisors and
    // the phase depend on the channel, so the channels differ. At 8 bits the grain adds at most 3
    // or 4 levels.
    return 32000 + 30000 * std::sin(x / (37.0 + 5 * k) + k) * std::cos(y / (29.0 + 7 * k)) + grain() % 1024;
  });
}

TestImage MakeNoise(int width, int height, int channels, int bits) {
  std::mt19937 random;
  return MakeImage(width, height, channels, bits, [&](int, int, int) { return random(); });
}

std::string EncodePNG(const TestImage& image, const PNGOptions& options) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const auto write = [](png_structp to, png_bytep data, size_t size) {
    static_cast<std::string*>(png_get_io_ptr(to))->append(reinterpret_cast<char*>(data), size);
  };
  // The flush function is empty rather than null, because null selects libpng's own, which takes
  // the pointer to `bytes` for a FILE*.
  png_set_write_fn(png, &bytes, write, [](png_structp) {});
  png_set_check_for_invalid_index(png, 0);  // Indices beyond the palette are for the reader to cope with.

  constexpr int kTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGBA};
  const int type = options.palette.empty() ? kTypes[image.channels - 1] : PNG_COLOR_TYPE_PALETTE;
  png_set_IHDR(png, info, image.width, image.height, image.bits, type, options.interlaced, 0, 0);
  if (!options.palette.empty()) {
    // The triplets are read as png_color, three bytes each, so 12 bytes make 4 entries.
    png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(options.palette.data()), options.palette.size() / 3);
  }
  if (!options.paletteAlphas.empty()) {
    png_set_tRNS(png, info, options.paletteAlphas.data(), options.paletteAlphas.size(), nullptr);
  }
  if (options.pixelsPerMetre)
    png_set_pHYs(png, info, options.pixelsPerMetre, options.pixelsPerMetre, PNG_RESOLUTION_METER);
  if (!options.profile.empty()) png_set_iCCP(png, info, "profile", 0, BytesOf(options.profile), options.profile.size());
  if (options.filters) png_set_filter(png, PNG_FILTER_TYPE_BASE, options.filters);
  png_set_compression_window_bits(png, options.windowBits);
  // Writes the header and the chunks set so far, so the palette, alphas, resolution and profile
  // have to be set before it.
  png_write_info(png, info);

  // PNG stores the high byte of a 16-bit sample first, while PackedRow keeps machine order, so a
  // little-endian machine needs the swap. It does nothing at lower depths.
  png_set_swap(png);
  // Seven passes when interlaced, otherwise one. Each pass is given all the rows in full, and
  // libpng picks out the pixels that belong to it.
  for (int passes = png_set_interlace_handling(png); passes > 0; --passes) {
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.PackedRow(y).data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

std::string EncodeJPEG(const TestImage& image, const JPEGOptions& options) {
  jpeg_compress_struct jpeg;
  jpeg_error_mgr errors;
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_compress(&jpeg);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates and grows one itself. `data` and `size` are final only
  // after jpeg_finish_compress, and the buffer is then ours to free.
  jpeg_mem_dest(&jpeg, &data, &size);

  jpeg.image_width = image.width;
  jpeg.image_height = image.height;
  jpeg.input_components = image.channels;
  jpeg.in_color_space = image.channels == 1 ? JCS_GRAYSCALE : image.channels == 3 ? JCS_RGB : JCS_CMYK;
  // Chooses the defaults from in_color_space, which must be set by now, and overwrites the other
  // parameters, so the options follow it.
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, options.quality, TRUE);
  if (options.progressive) jpeg_simple_progression(&jpeg);
  jpeg.restart_interval = options.restartInterval;
  jpeg.density_unit = options.densityUnit;
  jpeg.X_density = jpeg.Y_density = options.density;
  if (!options.adobeMarker) jpeg.write_Adobe_marker = FALSE;

  jpeg_start_compress(&jpeg, TRUE);
  // Extra markers are accepted only between the start of compression and the first scanline. An n
  // of 2 gives APP2.
  for (const auto& [n, payload] : options.markers)
    jpeg_write_marker(&jpeg, JPEG_APP0 + n, BytesOf(payload), payload.size());
  for (int y = 0; y < image.height; ++y) {
    std::vector<uint8_t> row = image.PackedRow(y);
    JSAMPROW rows = row.data();
    jpeg_write_scanlines(&jpeg, &rows, 1);
  }
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  std::string bytes(reinterpret_cast<char*>(data), size);
  std::free(data);
  return bytes;
}

std::string EncodeTIFF(const TestImage& image, const TIFFOptions& options) {
  const ScratchFile file;
  TIFF* out = TIFFOpen(file.path().c_str(), options.mode);
  // Four channels with one extra sample leave 3 colours and mean RGB; four with none mean CMYK.
  const size_t colors = image.channels - options.extraSamples.size();
  const int usual = colors == 1 ? PHOTOMETRIC_MINISBLACK : colors == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_SEPARATED;
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, image.height);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, image.bits);
  if (image.channels > 1) TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, image.channels);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, options.photometric < 0 ? usual : options.photometric);
  TIFFSetField(out, TIFFTAG_COMPRESSION, options.compression);
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, options.rowsPerStrip);
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, options.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  if (!options.extraSamples.empty()) {
    // The count passes through variadic arguments, where the library reads an int, so a size_t
    // would not do.
    TIFFSetField(out, TIFFTAG_EXTRASAMPLES, static_cast<int>(options.extraSamples.size()), options.extraSamples.data());
  }
  // Runs after the compression is set, since a codec's own tags exist only from then on, and
  // before the first row. It can also override the fields above.
  if (options.setFields) options.setFields(out);

  // Three separate planes call PackedRow(y, plane, 1) for all rows of one plane before the next;
  // interleaved samples make a single plane of 3 channels.
  const int planes = options.separatePlanes ? image.channels : 1;
  for (int plane = 0; plane < planes; ++plane) {
    for (int y = 0; y < image.height; ++y) {
      TIFFWriteScanline(out, image.PackedRow(y, plane, image.channels / planes).data(), y, plane);
    }
  }
  TIFFClose(out);
  return file.contents();
}

std::string EncodeJXR(const TestImage& image, JXRFormat format, const JXROptions& options) {
  PKPixelInfo info{kJXRFormats[static_cast<int>(format)]};
  // Fills in the rest of `info` from the format's GUID, including the colour format and the alpha
  // flag used below.
  PixelFormatLookup(&info, LOOKUP_FORWARD);
  const auto parameters = std::make_unique<CWMIStrCodecParam>();
  parameters->cfColorFormat = info.cfColorFormat == CF_RGB ? YUV_444 : info.cfColorFormat;
  parameters->bdBitDepth = BD_LONG;
  parameters->olOverlap = OL_ONE;
  parameters->uiDefaultQPIndex = parameters->uiDefaultQPIndexAlpha = 1;
  // The choice between planar (2) and interleaved (3) alpha counts only for formats that have
  // alpha; the others get 0.
  parameters->uAlphaMode = !(info.grBit & PK_pixfmtHasAlpha) ? 0 : options.planarAlpha ? 2 : 3;

  const size_t stride = image.PackedRow(0).size();
  // The spare rows keep a read of a whole last macroblock inside the buffer. With 16-row
  // macroblocks, an image of 20 rows ends in one that reaches row 31, and 36 are allocated.
  std::vector<uint8_t> pixels(stride * (image.height + MB_HEIGHT_PIXEL));
  for (int y = 0; y < image.height; ++y) std::memcpy(&pixels[y * stride], image.PackedRow(y).data(), stride);

  const ScratchFile file;
  WMPStream* stream = nullptr;
  PKImageEncode* encoder = nullptr;
  CreateWS_File(&stream, file.path().c_str(), "wb");
  PKImageEncode_Create_WMP(&encoder);
  encoder->Initialize(encoder, stream, parameters.get(), sizeof *parameters);
  // Alpha has parameters of its own inside the encoder, so its quantizer is set there too, once
  // Initialize has run.
  encoder->WMP.wmiSCP_Alpha.uiDefaultQPIndex = 1;
  encoder->WMP.oOrientation = static_cast<ORIENTATION>(options.orientation);
  encoder->SetPixelFormat(encoder, *info.pGUIDPixFmt);
  encoder->SetSize(encoder, image.width, image.height);
  encoder->SetResolution(encoder, options.dpi, options.dpi);
  if (!options.profile.empty()) encoder->SetColorContext(encoder, BytesOf(options.profile), options.profile.size());
  if (__lsan_disable) __lsan_disable();  // The library never frees the coder of interleaved alpha.
  encoder->WritePixels(encoder, image.height, pixels.data(), stride);
  // Leak checking is off just for the one call, so that other leaks still show. Both functions are
  // weak and null without a sanitizer, hence the tests.
  if (__lsan_enable) __lsan_enable();
  // Also closes the stream, which completes the file before it is read back.
  encoder->Release(&encoder);
  return file.contents();
}

}  // namespace inkcount
