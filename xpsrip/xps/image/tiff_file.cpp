// libtiff's view of a part in memory, and its messages.
#include "xpsrip/xps/image/tiff_file.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

namespace inkcount {
namespace {

using namespace std::string_view_literals;

// 256 MiB. A larger single allocation inside libtiff fails instead of being attempted.
constexpr tmsize_t kMaxLibraryBlock = 256 << 20;

XPSTIFFFile& FileOf(void* self) { return *static_cast<XPSTIFFFile*>(self); }

}  // namespace

// TIFFCleanup may still call the unmap callback, which is harmless here because bytes_ outlives
// this body.
XPSTIFFFile::~XPSTIFFFile() {
  if (tiff_) TIFFCleanup(tiff_);
}

XPSErrorCode XPSTIFFFile::Open() {
  if (input_.size() == 0) return XPSErrorCode::kUndefined;
  if (!bytes_.Allocate(input_.pool(), input_.size())) return XPSErrorCode::kOutOfMemory;
  size_t count = 0;
  if (Failed(input_.Read(bytes_.span(), count)) || count < bytes_.size()) return XPSErrorCode::kOutOfMemory;

  // kSpecial lets the selector pass on to the next reader, so it is returned only while the bytes
  // do not look like a TIFF. From here on, failures have other codes and end the search.
  const std::string_view start = AsText(bytes_.span());
  if (!start.starts_with("II") && !start.starts_with("MM")) return XPSErrorCode::kSpecial;
  // The sv suffix matters: as a plain C string, "MM\0+" would stop at its zero byte and match
  // every big-endian TIFF.
  if (start.starts_with("II+\0"sv) || start.starts_with("MM\0+"sv)) {
    return XPSReportError(input_.log(), XPSErrorCode::kInvalidTiff, "Error - BigTIFF is not supported");
  }

  const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
  if (!options) return XPSErrorCode::kOutOfMemory;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxLibraryBlock);
  // `this` comes back to the static callbacks as their user pointer, here and as the client handle
  // below, so the object must stay where it is while the TIFF is open.
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), OnError, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), OnWarning, this);
  const auto write = [](thandle_t, void*, tmsize_t) { return tmsize_t{0}; };
  const auto close = [](thandle_t) { return 0; };
  const auto size = [](thandle_t self) { return toff_t{FileOf(self).bytes_.size()}; };
  const auto unmap = [](thandle_t, void*, toff_t) {};
  tiff_ = TIFFClientOpenExt(input_.partName(), "r", this, Read, write, Seek, close, size, Map, unmap, options.get());
  // An error can be reported even when a handle comes back. The handle is then left in tiff_ for
  // the destructor.
  if (failed_) return XPSErrorCode::kInvalidTiff;
  return tiff_ ? XPSErrorCode::kOk : XPSErrorCode::kOutOfMemory;
}

uint32_t XPSTIFFFile::StoredCount(uint16_t tag) const {
  constexpr size_t kEntryBytes = 12;
  // The first parameter only selects the integer type. An offset outside the part loads as 0, so a
  // directory that lies outside has no entries and a truncated one yields no match.
  const auto load = [&]<typename Int>(Int, uint64_t offset) -> Int {
    const std::optional<Bytes> at = Slice(bytes_.span(), offset, sizeof(Int));
    if (!at) return 0;
    return TIFFIsBigEndian(tiff_) ? LoadBigEndian<Int>(at->data()) : LoadLittleEndian<Int>(at->data());
  };
  const uint64_t directory = TIFFCurrentDirOffset(tiff_);
  // A directory is a 16-bit count followed by 12-byte entries, each with its tag at byte 0 and its
  // value count at byte 4. For a directory at 8, entry 1 starts at 22 and its count at 26.
  for (size_t i = 0; i < load(uint16_t{}, directory); ++i) {
    const uint64_t entry = directory + 2 + i * kEntryBytes;
    if (load(uint16_t{}, entry) == tag) return load(uint32_t{}, entry + 4);
  }
  return 0;
}

tmsize_t XPSTIFFFile::Read(thandle_t self, void* data, tmsize_t size) {
  XPSTIFFFile& file = FileOf(self);
  // Seek keeps position_ within the buffer, so the subtraction cannot wrap. At the end the count
  // is 0.
  const size_t count = std::min<uint64_t>(size, file.bytes_.size() - file.position_);
  std::copy_n(file.bytes_.data() + file.position_, count, static_cast<uint8_t*>(data));
  file.position_ += count;
  return static_cast<tmsize_t>(count);
}

toff_t XPSTIFFFile::Seek(thandle_t self, toff_t offset, int whence) {
  XPSTIFFFile& file = FileOf(self);
  // A backward seek arrives as a huge unsigned offset, and the sum wraps to the right place:
  // position 10 with an offset of -4 gives 6.
  const uint64_t position = offset + (whence == SEEK_CUR   ? file.position_
                                      : whence == SEEK_END ? file.bytes_.size()
                                                           : 0);
  if (position > file.bytes_.size()) return static_cast<toff_t>(-1);
  return file.position_ = position;
}

// Lets the library decode strips where they lie, instead of from copies.
int XPSTIFFFile::Map(thandle_t self, void** base, toff_t* size) {
  *base = FileOf(self).bytes_.data();
  *size = FileOf(self).bytes_.size();
  return 1;
}

int XPSTIFFFile::OnError(TIFF*, void* self, const char*, const char* format, va_list arguments) {
  // Never reset, so an error during one call is still seen by a later check.
  FileOf(self).failed_ = true;
  return FileOf(self).Report(XPSErrorCode::kInvalidTiff, "Error", format, arguments);
}

int XPSTIFFFile::OnWarning(TIFF*, void* self, const char*, const char* format, va_list arguments) {
  return FileOf(self).Report(XPSErrorCode::kUndefined, "Warning", format, arguments);
}

// Answers that the message is dealt with, so the library's process-wide handlers never print it.
int XPSTIFFFile::Report(XPSErrorCode code, const char* kind, const char* format, va_list arguments) {
  char text[XPSErrorLog::kMaxMessageBytes];
  std::vsnprintf(text, sizeof text, format, arguments);
  // The formatted text is passed as an argument, not as a format, so a percent sign in it stays
  // literal. Longer messages were cut to the buffer above.
  XPSNoteError(input_.log(), code, "%s - %s", kind, text);
  return 1;
}

}  // namespace inkcount
