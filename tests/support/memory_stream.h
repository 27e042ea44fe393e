// A package in memory, as the host would supply it.
#pragma once

#include <algorithm>
#include <string>
#include <utility>

#include "xpsrip/xps/core/host_stream.h"

namespace inkcount {

// May live on the stack and be lent out as Ref<XPSHostStream>(&stream).
class MemoryHostStream final : public XPSHostStream {
 public:
  explicit MemoryHostStream(std::string bytes, size_t blockSize = 32768)
      : bytes_(std::move(bytes)), blockSize_(blockSize) {}

  XPSErrorCode Request(Bytes& bytes) override {
    bytes = AsBytes(std::string_view(bytes_).substr(position_, blockSize_ - position_ % blockSize_));
    return bytes.empty() ? XPSErrorCode::kIoError : XPSErrorCode::kOk;
  }
  void Consume(size_t count) override { position_ += count; }

  size_t remaining() const { return bytes_.size() - position_; }

 private:
  std::string bytes_;
  size_t blockSize_;
  size_t position_ = 0;
};

}  // namespace inkcount
