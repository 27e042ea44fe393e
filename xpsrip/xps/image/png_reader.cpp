// PNG through libpng, which is told to turn every colour type and depth into 8-bit gray or RGB, with or without alpha.
// Palette images are the exception: the library only unpacks their indices, which are looked up here, in the rows that
// are read, since it would expand every row, those passed over too.
//
// The library reads the header. The image data of a plain image is then inflated and unfiltered here (png_rows.h):
// whole if it is not too large, else in batches of rows. A fault is left to the library to meet as it always does.
#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <optional>

#include "xpsrip/base/memory_budget.h"
#include "xpsrip/pm/vector.h"
#include "xpsrip/pm/work_costs.h"
#include "xpsrip/xps/image/decoder.h"
#include "xpsrip/xps/image/png_rows.h"
#include "xpsrip/xps/image/samples.h"

namespace inkcount {
namespace {

class XPSPNGDecoder final : public XPSImageDecoder {
 public:
  static constexpr size_t kSignatureBytes = 4;

  explicit XPSPNGDecoder(XPSImageInput& input) : input_(input), streamPiece_(input.pool()) {}
  ~XPSPNGDecoder() override { png_destroy_read_struct(&png_, &pngInfo_, nullptr); }

  // The input stands behind the signature.
  XPSErrorCode Open() {
    png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning, this, Allocate, Free);
    if (!png_) return ReportNoMemory("Unable create PNG \"read_struct\"");
    pngInfo_ = png_create_info_struct(png_);
    if (!pngInfo_) return ReportNoMemory("Unable create PNG \"info_struct\"");
    RETURN_IF_FAILED(Guarded([this] { ReadHeader(); }));
    if (info_.isTooLarge()) return XPSErrorCode::kOutOfMemory;

    if (!KeepProfile(input_.pool(), EmbeddedProfile())) {
      return XPSReportError(input_.log(), XPSErrorCode::kOutOfMemory, "Unable to allocate memory for embedded profile");
    }
    // Rows with alpha and rows of indices are handed out from buffers of our own, the others as the library has them.
    const bool ownRows = info_.hasAlpha || palette_;
    const bool allocated = !ownRows || (colors_.Allocate(input_.pool(), info_.rowBytes()) &&
                                        (!info_.hasAlpha || alphas_.Allocate(input_.pool(), info_.width)));
    return allocated ? XPSErrorCode::kOk : XPSErrorCode::kOutOfMemory;
  }

 private:
  // What the header of a chunk says, if that was the last read.
  struct Chunk {
    uint32_t length = 0;
    uint32_t name = 0;

    static Chunk Of(const uint8_t* header) { return {BigEndian32(header), BigEndian32(header + 4)}; }
  };
  static constexpr uint32_t kImageData = 0x49444154;  // IDAT

  XPSErrorCode DecodeRow(uint32_t y, XPSImageRow& row) override {
    const uint8_t* pixels = nullptr;
    RETURN_IF_FAILED(Decode(y, &pixels));
    row = {pixels};
    if (palette_) {
      XPSImageLookUpPalette(pixels, info_.width, colorsOf_, info_.hasAlpha ? &alphasOf_ : nullptr, colors_.data(),
                            alphas_.data());
      row = {colors_.data(), info_.hasAlpha ? alphas_.data() : nullptr};
    } else if (info_.hasAlpha) {
      XPSImageSplitAlpha(pixels, info_.width, info_.components, colors_.data(), alphas_.data());
      row = {colors_.data(), alphas_.data()};
    }
    return XPSErrorCode::kOk;
  }

  // The library still inflates and unfilters the row, which the next one is built on, but copies it nowhere.
  XPSErrorCode PassRow(uint32_t y) override { return Decode(y, nullptr); }

  // Sets `pixels`, if given, to row `y` as the library has it: with its alpha still interleaved, or as indices.
  XPSErrorCode Decode(uint32_t y, const uint8_t** pixels) {
    const size_t rowBytes = png_get_rowbytes(png_, pngInfo_);
    if (y == 0) RETURN_IF_FAILED(StartRows(rowBytes));
    if (whole_) {
      if (pixels) *pixels = whole_->Row(y);
      return XPSErrorCode::kOk;
    }
    // A row that is passed over is left filtered, as it may never be needed.
    if (streamed_ && streamed_->Reach(y, [this](Bytes& piece) { return NextStreamPiece(piece); })) {
      if (pixels) *pixels = streamed_->Row(y);
      return XPSErrorCode::kOk;
    }
    if (streamed_) RETURN_IF_FAILED(LeaveStream(y, rowBytes));
    return DecodeLibraryRow(y, rowBytes, pixels);
  }

  // Charges for the samples, and readies the way the rows come by: whole, in batches, or from the library, which the
  // other two fall back on. An interlaced image is read whole here.
  XPSErrorCode StartRows(size_t rowBytes) {
    const size_t rows = passes_ > 1 ? info_.height : 1;
    if (!whole_ && !streamed_) RETURN_IF_FAILED(AllocatePixels(SizeProduct(rowBytes, rows)));
    const size_t samples = SizeProduct(info_.width, info_.components + info_.hasAlpha, rows);
    if (!input_.pool().work().Spend(samples * cost::kImageSample)) return XPSErrorCode::kLimitExceeded;
    if (whole_) RETURN_IF_FAILED(InflateWhole(rowBytes));
    if (streamed_) RETURN_IF_FAILED(StartStream(rowBytes));
    return passes_ > 1 ? Guarded([&] { ReadAllPasses(rowBytes); }) : XPSErrorCode::kOk;
  }

  // A row of the library's: read now, or taken from the interlaced image that was read whole.
  XPSErrorCode DecodeLibraryRow(uint32_t y, size_t rowBytes, const uint8_t** pixels) {
    const bool interlaced = passes_ > 1;
    uint8_t* row = pixels_.data() + (interlaced ? y * rowBytes : 0);
    if (!interlaced) RETURN_IF_FAILED(Guarded([&] { ReadRowInto(pixels ? row : nullptr); }));
    if (pixels) *pixels = row;
    return XPSErrorCode::kOk;
  }

  XPSErrorCode AllocatePixels(size_t bytes) {
    if (pixels_.Allocate(input_.pool(), bytes)) return XPSErrorCode::kOk;
    return ReportNoMemory("Unable to allocate memory for  \"row pointers\"");
  }

  // The library leaves `work` by a long jump when it fails, so `work` must create nothing that has a destructor.
  template <typename Work>
  XPSErrorCode Guarded(Work work) {
    if (setjmp(png_jmpbuf(png_)) != 0) {
      const XPSErrorCode code = FirstFailure(outsideFailure_, XPSErrorCode::kInvalidPng);
      return XPSReportError(input_.log(), code, "libpng longjmp(): \"%s\"", input_.partName());
    }
    work();
    return outsideFailure_;
  }

  void ReadHeader() {
    // Text and the like are skipped: they are of no use here, and may inflate to any size.
    constexpr png_byte kWantedChunks[] = "pHYs\0iCCP";
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_AS_DEFAULT, kWantedChunks, 2);
    png_set_crc_action(png_, PNG_CRC_WARN_USE, PNG_CRC_WARN_USE);
    // Damage is drawn as it comes in any case, and the checksum of the pixels can cost as much as inflating them.
    png_set_option(png_, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_set_read_fn(png_, this, ReadData);
    png_set_sig_bytes(png_, kSignatureBytes);
    png_read_info(png_, pngInfo_);

    palette_ = png_get_color_type(png_, pngInfo_) == PNG_COLOR_TYPE_PALETTE;
    if (palette_) {
      png_set_packing(png_);
      KeepPalette();
    } else {
      png_set_expand(png_);
    }
    const bool plain =
        png_get_bit_depth(png_, pngInfo_) == 8 && (palette_ || !png_get_valid(png_, pngInfo_, PNG_INFO_tRNS));
    png_set_strip_16(png_);
    passes_ = png_set_interlace_handling(png_);
    png_read_update_info(png_, pngInfo_);

    const png_byte colorType = png_get_color_type(png_, pngInfo_);
    info_.width = png_get_image_width(png_, pngInfo_);
    info_.height = png_get_image_height(png_, pngInfo_);
    info_.dpiX = XPSImageDpiOfMetric(png_get_x_pixels_per_meter(png_, pngInfo_), kMetresPerInch);
    info_.dpiY = XPSImageDpiOfMetric(png_get_y_pixels_per_meter(png_, pngInfo_), kMetresPerInch);
    info_.components = colorType & PNG_COLOR_MASK_COLOR ? 3 : 1;
    info_.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || (palette_ && transparentEntries_ > 0);

    // Rows of a byte a sample that no transformation changes, behind the header of the first IDAT chunk.
    const size_t rowBytes = png_get_rowbytes(png_, pngInfo_);
    if (plain && passes_ == 1 && lastChunk_.name == kImageData) {
      const size_t channels = png_get_channels(png_, pngInfo_);
      if (SizeProduct(info_.height, rowBytes + 1) <= kBufferBudget) {
        whole_.emplace(rowBytes, info_.height, channels);
      } else {
        streamed_.emplace(rowBytes, info_.height, channels);
        streamChunk_ = lastChunk_;
      }
      dataStart_ = kSignatureBytes + libraryBytes_;
    }
  }

  // No sound stream is longer.
  size_t mostStreamBytes() const {
    const size_t inflated = SizeProduct(info_.height, png_get_rowbytes(png_, pngInfo_) + 1);
    return inflated + inflated / 8 + 1024;
  }

  // Reads every IDAT chunk, which must all be sound, and inflates their data. Otherwise the part is put back where the
  // library stopped, and the library reads the data a row of `rowBytes` at a time.
  XPSErrorCode InflateWhole(size_t rowBytes) {
    PoolVector<uint8_t> stream(input_.pool());
    bool sound = true;
    for (Chunk chunk = lastChunk_; sound && chunk.name == kImageData;) {
      sound = AppendImageChunk(chunk, stream, mostStreamBytes());
    }
    sound = sound && whole_->Inflate(input_.pool(), stream.span());
    if (sound) return XPSErrorCode::kOk;
    whole_.reset();
    RETURN_IF_FAILED(ReturnToImageData());
    return AllocatePixels(rowBytes);
  }

  // Without memory for a batch and for zlib, the library reads the rows, a row of `rowBytes` at a time.
  XPSErrorCode StartStream(size_t rowBytes) {
    if (streamed_->Start(input_.pool())) return XPSErrorCode::kOk;
    streamed_.reset();
    return AllocatePixels(rowBytes);
  }

  // The data of the next IDAT chunk that has any, for the rows that are inflated in batches.
  bool NextStreamPiece(Bytes& piece) {
    piece = {};
    while (piece.empty() && streamChunk_.name == kImageData) {
      streamPiece_.clear();
      // A longer chunk is left to the library, which reads it piecemeal.
      if (!AppendImageChunk(streamChunk_, streamPiece_, std::min(kBufferBudget, mostStreamBytes() - streamBytes_))) {
        return false;
      }
      streamBytes_ += streamPiece_.size();
      piece = streamPiece_.span();
    }
    return true;
  }

  // The library reads the image from the start, and passes over the rows above `y`, which were sound.
  XPSErrorCode LeaveStream(uint32_t y, size_t rowBytes) {
    streamed_.reset();
    RETURN_IF_FAILED(ReturnToImageData());
    RETURN_IF_FAILED(AllocatePixels(rowBytes));
    for (uint32_t row = 0; row < y; ++row) RETURN_IF_FAILED(Guarded([this] { ReadRowInto(nullptr); }));
    return XPSErrorCode::kOk;
  }

  // Puts the part back where the library stopped: at the data of the first IDAT chunk, whose header it has read.
  XPSErrorCode ReturnToImageData() {
    RETURN_IF_FAILED(input_.Rewind());
    size_t skipped = 0;
    RETURN_IF_FAILED(input_.Skip(dataStart_, skipped));
    return skipped == dataStart_ ? XPSErrorCode::kOk : XPSErrorCode::kInvalidPng;
  }

  // Appends the data of the IDAT chunk that `chunk` heads, once its CRC is found right, and moves `chunk` on to the
  // header after it: none where that cannot be read. False at a fault, or where `data` would grow beyond `most`.
  bool AppendImageChunk(Chunk& chunk, PoolVector<uint8_t>& data, size_t most) {
    const size_t start = data.size();
    bool sound = chunk.length <= most - std::min(most, start) && data.ResizeUninitialized(start + chunk.length) &&
                 ReadAll({data.data() + start, chunk.length});
    std::array<uint8_t, 4> crc;
    sound =
        sound && ReadAll(crc) && ChunkCrc(chunk.name, {data.data() + start, chunk.length}) == BigEndian32(crc.data());
    std::array<uint8_t, 8> header;
    chunk = sound && ReadAll(header) ? Chunk::Of(header.data()) : Chunk{};
    return sound;
  }

  bool ReadAll(MutableBytes buffer) {
    size_t count = 0;
    return !Failed(input_.Read(buffer, count)) && count == buffer.size();
  }

  static uint32_t BigEndian32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  }

  static uint32_t ChunkCrc(uint32_t name, Bytes data) {
    const std::array<uint8_t, 4> nameBytes{static_cast<uint8_t>(name >> 24), static_cast<uint8_t>(name >> 16),
                                           static_cast<uint8_t>(name >> 8), static_cast<uint8_t>(name)};
    return libdeflate_crc32(libdeflate_crc32(0, nameBytes.data(), nameBytes.size()), data.data(), data.size());
  }

  // As the library expands them: the colours that the palette lacks are black, and the alphas that it lacks opaque.
  void KeepPalette() {
    png_colorp colors = nullptr;
    int count = 0;
    png_get_PLTE(png_, pngInfo_, &colors, &count);
    for (int i = 0; i < std::min<int>(count, colorsOf_.size()); ++i) {
      colorsOf_[i] = {colors[i].red, colors[i].green, colors[i].blue, 0};
    }
    png_bytep alphas = nullptr;
    png_get_tRNS(png_, pngInfo_, &alphas, &transparentEntries_, nullptr);
    transparentEntries_ = std::min<int>(transparentEntries_, alphasOf_.size());
    alphasOf_.fill(255);
    std::copy_n(alphas, transparentEntries_, alphasOf_.begin());
  }

  // Null `pixels` passes over the row.
  void ReadRowInto(uint8_t* pixels) {
    constexpr size_t kMostBytesPerPixel = 10, kReadAhead = 32 << 10;
    bytesForRow_ = info_.width * kMostBytesPerPixel + kReadAhead;
    png_read_row(png_, pixels, nullptr);
  }

  void ReadAllPasses(size_t rowBytes) {
    for (int pass = 0; pass < passes_; ++pass) {
      for (uint32_t y = 0; y < info_.height; ++y) ReadRowInto(pixels_.data() + y * rowBytes);
    }
  }

  Bytes EmbeddedProfile() const {
    png_charp name;
    int compression;
    png_bytep profile = nullptr;
    png_uint_32 size = 0;
    png_get_iCCP(png_, pngInfo_, &name, &compression, &profile, &size);
    return {profile, size};
  }

  XPSErrorCode ReportNoMemory(const char* what) {
    return XPSReportError(input_.log(), XPSErrorCode::kOutOfMemory, "%s for %s", what, input_.partName());
  }

  static XPSPNGDecoder& Of(void* pointer) { return *static_cast<XPSPNGDecoder*>(pointer); }

  [[noreturn]] static void OnError(png_structp png, png_const_charp message) {
    XPSNoteError(Of(png_get_error_ptr(png)).input_.log(), XPSErrorCode::kInvalidPng, "libpng error: \"%s\"", message);
    png_longjmp(png, 1);
  }

  static void OnWarning(png_structp png, png_const_charp message) {
    XPSReportWarning(Of(png_get_error_ptr(png)).input_.log(), "Internal 'libpng' warning '%s'", message);
  }

  static png_voidp Allocate(png_structp png, png_alloc_size_t size) {
    XPSPNGDecoder& self = Of(png_get_mem_ptr(png));
    void* block = PMAlloc(self.input_.pool(), size, PMFlag::kGeneral);
    if (!block) self.outsideFailure_ = XPSErrorCode::kOutOfMemory;
    return block;
  }

  static void Free(png_structp, png_voidp block) { PMFree(block); }

  static void ReadData(png_structp png, png_bytep data, size_t size) {
    XPSPNGDecoder& self = Of(png_get_io_ptr(png));
    size_t count = 0;
    self.outsideFailure_ = FirstFailure(self.outsideFailure_, self.input_.Read({data, size}, count));
    if (count < size) png_error(png, "Read Error");
    self.libraryBytes_ += size;
    if (size == sizeof(uint32_t) * 2) self.lastChunk_ = Chunk::Of(data);  // what a chunk's header takes

    // With the last row the library inflates all that is left of the stream, a thousandfold at worst, only to drop it.
    const size_t surplus = size - std::min(size, self.bytesForRow_);
    self.bytesForRow_ -= size - surplus;
    if (!self.input_.pool().work().Spend(surplus * cost::kSurplusPngByte)) png_error(png, "Read Error");
  }

  XPSImageInput& input_;
  png_structp png_ = nullptr;
  png_infop pngInfo_ = nullptr;
  int passes_ = 1;
  bool palette_ = false;  // Rows come from the library as indices.
  XPSPaletteColors colorsOf_{};
  std::array<uint8_t, 256> alphasOf_{};
  int transparentEntries_ = 0;
  size_t bytesForRow_ = SIZE_MAX;  // How much more the row that is being read can honestly need.
  // Of the pool or the stream. It fails the image even where the library would go on, say without the profile.
  XPSErrorCode outsideFailure_ = XPSErrorCode::kOk;
  size_t libraryBytes_ = 0;  // read by the library
  Chunk lastChunk_;
  std::optional<XPSPNGRows> whole_;
  std::optional<XPSPNGStreamedRows> streamed_;
  Chunk streamChunk_;                // the header of the next chunk whose data streamed_ takes
  PoolVector<uint8_t> streamPiece_;  // the data of the last
  size_t streamBytes_ = 0;           // of all that it has taken
  size_t dataStart_ = 0;             // of the first IDAT chunk's data in the part
  PoolBuffer<uint8_t> pixels_;       // one row, or the whole of an interlaced image
  PoolBuffer<uint8_t> colors_;
  PoolBuffer<uint8_t> alphas_;
};

}  // namespace

XPSErrorCode XPSReadPNGImage(XPSImageInput& input, PoolPtr<XPSImageDecoder>& decoder) {
  uint8_t signature[XPSPNGDecoder::kSignatureBytes];
  size_t count = 0;
  if (const XPSErrorCode code = input.Read(signature, count); Failed(code)) {
    return XPSReportError(input.log(), code, "Unable to read image %s header to check if PNG", input.partName());
  }
  if (png_sig_cmp(signature, 0, count) != 0) return XPSErrorCode::kSpecial;

  PoolPtr<XPSPNGDecoder> made = MakePooled<XPSPNGDecoder>(input.pool(), input);
  if (!made) {
    return XPSReportError(input.log(), XPSErrorCode::kOutOfMemory,
                          "Unable allocate XPSPNGImagePrivate structure for %s", input.partName());
  }
  RETURN_IF_FAILED(made->Open());
  decoder = std::move(made);
  return XPSErrorCode::kOk;
}

}  // namespace inkcount
