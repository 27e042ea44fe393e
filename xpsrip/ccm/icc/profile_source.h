// Where the bytes of an ICC profile come from. A source always knows its length: nothing that a profile says about
// itself is trusted to bound a read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "xpsrip/base/bytes.h"

namespace inkcount {

// A profile that is not in memory. Each call answers false on failure.
class RMProfileReader {
 public:
  virtual bool Open() = 0;
  virtual bool Read(size_t offset, std::span<uint8_t> buffer) = 0;
  virtual bool Close() = 0;

 protected:
  ~RMProfileReader() = default;
};

class RMProfileSource {
 public:
  // `data` need only last for the call that the source is passed to.
  explicit RMProfileSource(Bytes data) : data_(data), size_(data.size()) {}
  RMProfileSource(RMProfileReader& reader, size_t size) : reader_(&reader), size_(size) {}

  // For constant data, which is used in place where any other profile is copied.
  static RMProfileSource Permanent(Bytes data) {
    RMProfileSource source(data);
    source.permanent_ = true;
    return source;
  }

  size_t size() const { return size_; }
  Bytes permanentData() const { return permanent_ ? data_ : Bytes(); }

  // Runs `reads` between opening and closing the source, and tells whether all three succeeded.
  template <typename Reads>
  bool WhileOpen(Reads reads) const {
    if (reader_ && !reader_->Open()) return false;
    const bool succeeded = reads();
    return (!reader_ || reader_->Close()) && succeeded;
  }
  // Fails beyond the end.
  bool Read(size_t offset, std::span<uint8_t> buffer) const;

 private:
  Bytes data_;
  RMProfileReader* reader_ = nullptr;
  size_t size_;
  bool permanent_ = false;
};

}  // namespace inkcount
