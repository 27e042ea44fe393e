// A ZIP entry as a part: its bytes are kept as they came, and are inflated anew for every stream.
//
// They lie in one block rather than a chain, so that a stored font or image is handed out whole and inflate never has
// to stop for input.
#pragma once

#include <cstdint>

#include "xpsrip/xps/package/part.h"

struct libdeflate_decompressor;

namespace inkcount {

enum class XPSZipMethod : uint16_t { kStored = 0, kDeflated = 8 };

// What inflates a package's entries at once. The entries share one, made when it is first needed, since a new one
// clears its 11 KiB.
class XPSZipInflater final : public RefCounted {
 public:
  XPSZipInflater() = default;
  XPSZipInflater(const XPSZipInflater&) = delete;
  XPSZipInflater& operator=(const XPSZipInflater&) = delete;
  ~XPSZipInflater() override;

  // False unless the data is sound and fills the output exactly. `used`, if given, is how much of the data that took.
  bool InflateExactly(Bytes data, MutableBytes output, size_t* used = nullptr);

 private:
  libdeflate_decompressor* state_ = nullptr;  // From malloc, since libdeflate cannot be given a pool.
};

class XPSZipPart final : public XPSInputPart {
 public:
  XPSZipPart(PoolString name, XPSZipMethod method, uint32_t size, PoolVector<uint8_t> data, XPSErrorLog& log,
             Ref<XPSZipInflater> inflater)
      : XPSInputPart(std::move(name)),
        method_(method),
        size_(size),
        data_(std::move(data)),
        log_(log),
        inflater_(std::move(inflater)) {}

  uint32_t Size() override { return size_; }
  XPSErrorCode Open(Ref<XPSInputStream>& stream) override;
  XPSErrorCode ReadAll(PoolVector<uint8_t>& bytes) override;
  XPSErrorCode OpenInflatingInSteps(Ref<XPSInputStream>& stream, size_t step) override;
  void InflateWhole(PoolVector<uint8_t>& bytes) override;
  void Compact() override;

 private:
  class Stream;
  class WholeStream;
  class DeflatedStream;

  XPSErrorCode TryInflateAtOnce(PoolVector<uint8_t>& bytes);
  void TryInflateIfAffordable(PoolVector<uint8_t>& bytes);
  XPSErrorCode OpenDeflated(Ref<XPSInputStream>& stream, size_t step);
  XPSErrorCode ReportOversize() const;

  XPSZipMethod method_;  // Any number; one that is not supported fails only when the part is opened.
  uint32_t size_;
  PoolVector<uint8_t> data_;
  XPSErrorLog& log_;
  Ref<XPSZipInflater> inflater_;  // Null for a stored entry.
  bool irregular_ = false;        // Inflating the data at once has failed, so it is not tried again.
};

}  // namespace inkcount
