// JPEG through libjpeg. The library has no allocation hook for a single decompressor, so its working memory comes from
// the general heap, under a bound.
#include <algorithm>
#include <csetjmp>
#include <cstdio>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "xpsrip/xps/image/decoder.h"
#include "xpsrip/xps/image/jpeg_markers.h"
#include "xpsrip/xps/image/samples.h"

namespace inkcount {
namespace {

// Our own messages, numbered behind the library's.
enum OwnMessage { kCorruptApp1 = 1000, kUnknownApp1, kTooManyScans };
constexpr const char* kOwnMessages[] = {"Corrupt APP1 header", "Unknown APP1 marker", "Too many scans"};

XPSErrorCode XPSJPEGErrorCode(int message) {
  switch (message) {
    case JERR_NO_SOI: return XPSErrorCode::kSpecial;
    case JERR_OUT_OF_MEMORY: return XPSErrorCode::kOutOfMemory;
    case JERR_FILE_READ:
    case JERR_FILE_WRITE:
    case JERR_SOS_NO_SOF:
    case JERR_TFILE_CREATE:
    case JERR_TFILE_READ:
    case JERR_TFILE_SEEK:
    case JERR_TFILE_WRITE: return XPSErrorCode::kIoError;
    case JMSG_NOMESSAGE:
    case JERR_NO_ARITH_TABLE: return XPSErrorCode::kUnmappedJpeg;
    default: return XPSErrorCode::kInvalidJpeg;
  }
}

class XPSJPEGDecoder final : public XPSImageDecoder {
 public:
  explicit XPSJPEGDecoder(XPSImageInput& input) : input_(input) {
    jpeg_.client_data = this;
    jpeg_.err = jpeg_std_error(&errors_);
    errors_.error_exit = [](j_common_ptr jpeg) { std::longjmp(Of(jpeg).jump_, 1); };
    errors_.output_message = [](j_common_ptr) {};
    errors_.addon_message_table = kOwnMessages;
    errors_.first_addon_message = kCorruptApp1;
    errors_.last_addon_message = kTooManyScans;

    bytes_.init_source = bytes_.term_source = [](j_decompress_ptr) {};
    bytes_.fill_input_buffer = [](j_decompress_ptr jpeg) { return Of(jpeg).Refill(), boolean{TRUE}; };
    bytes_.skip_input_data = [](j_decompress_ptr jpeg, long count) { Of(jpeg).Take(nullptr, std::max(count, 0L)); };
    bytes_.resync_to_restart = jpeg_resync_to_restart;

    progress_.progress_monitor = [](j_common_ptr jpeg) {
      XPSJPEGDecoder& self = Of(jpeg);
      // While the scans of a progressive image are read, each call stands for a row of blocks.
      const bool allowed =
          self.input_.pool().work().Spend(self.jpeg_.output_scan_number == 0 ? self.row_.size() * DCTSIZE : 0);
      if (!allowed || self.jpeg_.input_scan_number > kMaxScans) self.Raise(kTooManyScans);
    };
  }
  ~XPSJPEGDecoder() override { jpeg_destroy_decompress(&jpeg_); }

  XPSErrorCode Open() {
    if (!buffer_.Allocate(input_.pool(), kBufferBytes)) return XPSErrorCode::kOutOfMemory;
    if (!Guarded([this] { ReadHeader(); })) return ReportLibraryError();
    info_.width = jpeg_.image_width;
    info_.height = jpeg_.image_height;
    info_.components = static_cast<uint16_t>(jpeg_.num_components);
    if (!SetResolution()) {
      return XPSReportError(input_.log(), XPSErrorCode::kInvalidValue, "Invalid resolution value(s) in \"%s\"",
                            input_.partName());
    }
    const bool allocated = !info_.isTooLarge() && JoinProfile() && row_.Allocate(input_.pool(), info_.rowBytes());
    return allocated ? XPSErrorCode::kOk : XPSErrorCode::kOutOfMemory;
  }

 private:
  // The library takes its fast path through the entropy-coded data only with some kilobytes in hand.
  static constexpr size_t kBufferBytes = 32 << 10;
  // Bounds the coefficients of a progressive image, which are held whole.
  static constexpr long kMaxLibraryBytes = 400L << 20;
  // A scan of a few bytes costs a pass over the whole image; encoders write about ten.
  static constexpr int kMaxScans = 256;

  XPSErrorCode DecodeRow(uint32_t y, XPSImageRow& row) override {
    RETURN_IF_FAILED(Start(y));
    JSAMPROW samples = row_.data();
    JDIMENSION delivered = 0;
    if (!Guarded([&] { delivered = jpeg_read_scanlines(&jpeg_, &samples, 1); })) {
      return FirstFailure(outsideFailure_, XPSErrorCode::kUndefined);
    }
    if (delivered != 1) return XPSErrorCode::kIoError;
    if (jpeg_.saw_Adobe_marker && jpeg_.out_color_space == JCS_CMYK) XPSImageInvert(row_.data(), row_.size());
    row = {row_.data()};
    return XPSErrorCode::kOk;
  }

  // The library still decodes the row as far as those after it need, but converts its colours and copies it nowhere.
  // The last row it would not decode at all, so that one is read, and damage at the end of the data is met as ever.
  XPSErrorCode PassRow(uint32_t y) override {
    if (y + 1 == info_.height) return XPSImageDecoder::PassRow(y);
    RETURN_IF_FAILED(Start(y));
    JDIMENSION passed = 0;
    if (!Guarded([&] { passed = jpeg_skip_scanlines(&jpeg_, 1); })) {
      return FirstFailure(outsideFailure_, XPSErrorCode::kUndefined);
    }
    return passed == 1 ? XPSErrorCode::kOk : XPSErrorCode::kIoError;
  }

  XPSErrorCode Start(uint32_t y) {
    if (y == 0 && !Guarded([this] { jpeg_start_decompress(&jpeg_); })) return ReportLibraryError();
    return XPSErrorCode::kOk;
  }

  // The library leaves `work` by a long jump when it fails, so `work` must create nothing that has a destructor.
  template <typename Work>
  bool Guarded(Work work) {
    if (setjmp(jump_) != 0) return false;
    work();
    return true;
  }

  [[noreturn]] void Raise(int message) {
    errors_.msg_code = message;
    std::longjmp(jump_, 1);
  }

  XPSErrorCode ReportLibraryError() {
    char text[JMSG_LENGTH_MAX];
    errors_.format_message(reinterpret_cast<j_common_ptr>(&jpeg_), text);
    const XPSErrorCode code = FirstFailure(outsideFailure_, XPSJPEGErrorCode(errors_.msg_code));
    return XPSReportError(input_.log(), code, "JPEG error: %s in \"%s\"", text, input_.partName());
  }

  void ReadHeader() {
    constexpr unsigned kWholeMarker = 0xFFFF;
    jpeg_create_decompress(&jpeg_);
    jpeg_.mem->max_memory_to_use = kMaxLibraryBytes;
    jpeg_.src = &bytes_;
    jpeg_.progress = &progress_;
    jpeg_set_marker_processor(&jpeg_, JPEG_APP0 + 1,
                              [](j_decompress_ptr jpeg) { return Of(jpeg).ReadApp1(), boolean{TRUE}; });
    jpeg_save_markers(&jpeg_, JPEG_APP0 + 2, kWholeMarker);
    jpeg_read_header(&jpeg_, TRUE);
  }

  // Markers are read in file order, so of a JFIF header and an Exif block the later one wins.
  void ReadApp1() {
    uint8_t lengthBytes[2];
    Take(lengthBytes, sizeof lengthBytes);
    const size_t size = ToSize(LoadBigEndian<uint16_t>(lengthBytes) - int{sizeof lengthBytes});
    if (!marker_.EnsureSize(input_.pool(), size)) Raise(JERR_OUT_OF_MEMORY);
    Take(marker_.data(), size);

    JPEGDensity density{static_cast<JPEGDensityUnit>(jpeg_.density_unit), jpeg_.X_density, jpeg_.Y_density};
    const ExifResult result = ReadExifDensity({marker_.data(), size}, density);
    if (result == ExifResult::kCorrupt) Raise(kCorruptApp1);
    if (result == ExifResult::kNotExif) WARNMS(&jpeg_, kUnknownApp1);
    jpeg_.density_unit = ToNumber(density.unit);
    jpeg_.X_density = density.x;
    jpeg_.Y_density = density.y;
  }

  bool SetResolution() {
    switch (static_cast<JPEGDensityUnit>(jpeg_.density_unit)) {
      case JPEGDensityUnit::kUnknown: return true;
      case JPEGDensityUnit::kPerInch:
        info_.dpiX = jpeg_.X_density;
        info_.dpiY = jpeg_.Y_density;
        return true;
      case JPEGDensityUnit::kPerCentimetre:
        info_.dpiX = XPSImageDpiOfMetric(jpeg_.X_density, kCentimetresPerInch);
        info_.dpiY = XPSImageDpiOfMetric(jpeg_.Y_density, kCentimetresPerInch);
        return true;
    }
    return false;
  }

  // A profile with pieces missing is no profile. False when memory runs out.
  bool JoinProfile() {
    JPEGProfilePieces pieces;
    for (jpeg_saved_marker_ptr marker = jpeg_.marker_list; marker; marker = marker->next) {
      pieces.Add({marker->data, marker->data_length});
    }
    size_t size = 0;
    for (const Bytes piece : pieces.InOrder()) size += piece.size();
    if (size == 0) return true;
    if (!iccProfile_.Allocate(input_.pool(), size)) return false;
    uint8_t* next = iccProfile_.data();
    for (const Bytes piece : pieces.InOrder()) next = std::copy(piece.begin(), piece.end(), next);
    return true;
  }

  // A part that ends early is closed with an end-of-image marker, and the library completes what it can. A part that
  // cannot be read is another matter.
  void Refill() {
    static constexpr JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};
    const bool atStart = bytes_.next_input_byte == nullptr;
    bytes_.next_input_byte = buffer_.data();
    outsideFailure_ = input_.Read(buffer_.span(), bytes_.bytes_in_buffer);
    if (Failed(outsideFailure_)) Raise(JERR_FILE_READ);
    if (bytes_.bytes_in_buffer > 0) return;
    if (atStart) Raise(JERR_INPUT_EMPTY);
    WARNMS(&jpeg_, JWRN_JPEG_EOF);
    bytes_.next_input_byte = kEndOfImage;
    bytes_.bytes_in_buffer = sizeof kEndOfImage;
  }

  // Copies the next bytes of the input, or skips them when there is nowhere to put them.
  void Take(uint8_t* out, size_t count) {
    while (count > 0) {
      if (bytes_.bytes_in_buffer == 0) Refill();
      const size_t piece = std::min(count, bytes_.bytes_in_buffer);
      if (out) out = std::copy_n(bytes_.next_input_byte, piece, out);
      bytes_.next_input_byte += piece;
      bytes_.bytes_in_buffer -= piece;
      count -= piece;
    }
  }

  template <typename Library>
  static XPSJPEGDecoder& Of(Library* jpeg) {
    return *static_cast<XPSJPEGDecoder*>(jpeg->client_data);
  }

  XPSImageInput& input_;
  jpeg_decompress_struct jpeg_{};
  jpeg_error_mgr errors_{};
  jpeg_source_mgr bytes_{};
  jpeg_progress_mgr progress_{};
  std::jmp_buf jump_;
  XPSErrorCode outsideFailure_ = XPSErrorCode::kOk;  // of the stream
  PoolBuffer<uint8_t> buffer_;
  PoolBuffer<uint8_t> marker_;
  PoolBuffer<uint8_t> row_;
};

}  // namespace

XPSErrorCode XPSReadJPEGImage(XPSImageInput& input, PoolPtr<XPSImageDecoder>& decoder) {
  return XPSOpenImageDecoder<XPSJPEGDecoder>(input, decoder);
}

}  // namespace inkcount
