// A TIFF part, held whole in memory and opened with libtiff. The library has no allocation hooks, so its own memory
// comes from the general heap, under a cap on each block.
#pragma once

#include <tiffio.h>

#include <cstdarg>

#include "xpsrip/pm/buffer.h"
#include "xpsrip/xps/image/input.h"

namespace inkcount {

class XPSTIFFFile {
 public:
  explicit XPSTIFFFile(XPSImageInput& input) : input_(input) {}
  XPSTIFFFile(const XPSTIFFFile&) = delete;
  XPSTIFFFile& operator=(const XPSTIFFFile&) = delete;
  ~XPSTIFFFile();

  // kSpecial for anything but a TIFF.
  XPSErrorCode Open();

  TIFF* handle() const { return tiff_; }
  // Whether the library has reported an error. It goes on after some, with rows that it could not decode.
  bool failed() const { return failed_; }

  // The library's default for a tag that is absent, or `fallback` where it has none.
  template <typename T>
  T Field(uint32_t tag, T fallback = {}) const {
    TIFFGetFieldDefaulted(tiff_, tag, &fallback);
    return fallback;
  }

  // How many values the file itself gives for a tag, before the library has amended them.
  uint32_t StoredCount(uint16_t tag) const;

 private:
  static tmsize_t Read(thandle_t self, void* data, tmsize_t size);
  static toff_t Seek(thandle_t self, toff_t offset, int whence);
  static int Map(thandle_t self, void** base, toff_t* size);
  static int OnError(TIFF*, void* self, const char* module, const char* format, va_list arguments);
  static int OnWarning(TIFF*, void* self, const char* module, const char* format, va_list arguments);

  int Report(XPSErrorCode code, const char* kind, const char* format, va_list arguments);

  XPSImageInput& input_;
  PoolBuffer<uint8_t> bytes_;
  uint64_t position_ = 0;
  TIFF* tiff_ = nullptr;
  bool failed_ = false;
};

}  // namespace inkcount
