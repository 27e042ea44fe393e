// The MD5 digest of RFC 1321, which the ICC format prescribes for profile IDs. It names content and protects nothing.
#pragma once

#include <array>
#include <cstdint>

#include "xpsrip/base/bytes.h"

namespace inkcount {

using MD5Digest = std::array<uint8_t, 16>;

class MD5 {
 public:
  void Update(Bytes data);
  // Leaves the context ready for another message.
  MD5Digest Finish();

 private:
  static constexpr size_t kBlockSize = 64;

  void Compress(const uint8_t* block);

  std::array<uint32_t, 4> state_ = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
  uint64_t length_ = 0;
  std::array<uint8_t, kBlockSize> pending_{};
};

}  // namespace inkcount
