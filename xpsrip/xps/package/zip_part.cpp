// The streams over stored and deflated entries. The entry's CRC is not checked.
//
// libdeflate is two to three times as fast as zlib, but can neither stop halfway nor tell what is wrong with damaged
// data. So it gets the first try at an entry that is wanted whole or is small, and at a larger one that a stream is
// opened on while memory allows, since readers of those (markup, images) read them to the end. zlib does the rest.
#include "xpsrip/xps/package/zip_part.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <functional>

#include "xpsrip/base/memory_budget.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

constexpr size_t kBlockSize = 128 * 1024;
// A declared size beyond this many times the data's gets memory only as the bytes really come.
constexpr size_t kPlausibleRatio = 32;

}  // namespace

XPSZipInflater::~XPSZipInflater() { libdeflate_free_decompressor(state_); }

bool XPSZipInflater::InflateExactly(Bytes data, MutableBytes output, size_t* used) {
  if (!state_) state_ = libdeflate_alloc_decompressor();
  return state_ && libdeflate_deflate_decompress_ex(state_, data.data(), data.size(), output.data(), output.size(),
                                                    used, nullptr) == LIBDEFLATE_SUCCESS;
}

class XPSZipPart::Stream : public XPSInputStream {
 public:
  explicit Stream(XPSZipPart& part) : part_(&part) {}

  XPSErrorCode Consume(size_t count) override {
    if (count > requested_ - consumed_) {
      return XPSReportError(part_->log_, kInvalidValue, "Error trying to consume more data than was requested");
    }
    consumed_ += count;
    return kOk;
  }

  void Rewind() override { requested_ = consumed_; }

 protected:
  Ref<XPSZipPart> part_;
  size_t requested_ = 0;
  size_t consumed_ = 0;
};

// Over bytes that are all there: the part's own, or those that it has been inflated to.
class XPSZipPart::WholeStream final : public Stream {
 public:
  explicit WholeStream(XPSZipPart& part) : Stream(part), inflated_(part.data_.pool()), content_(part.data_.span()) {}
  WholeStream(XPSZipPart& part, PoolVector<uint8_t> inflated)
      : Stream(part), inflated_(std::move(inflated)), content_(inflated_.span()) {}

  XPSErrorCode Request(Bytes& bytes) override {
    bytes = content_.subspan(requested_);
    requested_ += bytes.size();
    return kOk;
  }

 private:
  PoolVector<uint8_t> inflated_;
  Bytes content_;
};

class XPSZipPart::DeflatedStream final : public Stream {
 public:
  DeflatedStream(XPSZipPart& part, size_t step) : Stream(part), step_(step), blocks_(part.data_.pool()) {}
  ~DeflatedStream() override { inflateEnd(&inflater_); }

  XPSErrorCode Init() {
    inflater_.zalloc = zcalloc;
    inflater_.zfree = zcfree;
    inflater_.opaque = &blocks_.pool();
    inflater_.next_in = part_->data_.data();
    inflater_.avail_in = static_cast<uInt>(part_->data_.size());
    const int result = inflateInit2(&inflater_, -MAX_WBITS);
    if (result == Z_OK) return kOk;
    const XPSErrorCode code = result == Z_MEM_ERROR      ? kOutOfMemory
                              : result == Z_STREAM_ERROR ? kInvalidParameter
                                                         : kInternalError;
    return XPSReportError(part_->log_, code, "Error initializing deflated input stream inflater");
  }

  XPSErrorCode Request(Bytes& bytes) override {
    bytes = {};
    if (requested_ == produced_ && !ended_) {
      error_ = InflateBlock();
      ended_ = Failed(error_) || produced_ == part_->size_ || ended_;
    }
    if (requested_ < produced_) {
      const size_t at = requested_ - held_;
      bytes = blocks_[at / step_].span().subspan(at % step_);
      requested_ += bytes.size();
    }
    return requested_ == produced_ ? error_ : kOk;
  }

  // Beyond what the blocks hold, a read of a block or more is inflated straight into the buffer: the reader is spared
  // a copy of it, and the blocks' memory. A shorter one goes through a block, since zlib takes a slower path for few
  // bytes and pays for every call.
  XPSErrorCode Read(MutableBytes buffer, size_t& count) override {
    Rewind();
    const size_t held = std::min(produced_ - consumed_, buffer.size());
    RETURN_IF_FAILED(XPSInputStream::Read(buffer.first(held), count));
    const MutableBytes rest = buffer.subspan(held);
    if (rest.size() < step_ || ended_) {
      size_t more = 0;
      const XPSErrorCode status = XPSInputStream::Read(rest, more);
      count += more;
      return status;
    }
    blocks_.clear();
    const MutableBytes output = rest.first(std::min<size_t>(rest.size(), part_->size_ - produced_));
    size_t inflated = 0;
    if (!blocks_.pool().work().Spend(cost::InflatedBytes(output.size()))) {
      error_ = kLimitExceeded;
    } else {
      error_ = InflateInto(output, inflated);
    }
    count += inflated;
    held_ = requested_ = consumed_ = produced_;
    ended_ = Failed(error_) || produced_ == part_->size_ || ended_;
    return error_;
  }

 private:
  XPSErrorCode InflateBlock() {
    PoolVector<uint8_t> block = DropConsumedBlocks();
    if (!block.ResizeUninitialized(std::min<size_t>(step_, part_->size_ - produced_)) || !blocks_.ReserveMore(1)) {
      return XPSReportError(part_->log_, kOutOfMemory, "Error allocating deflated input stream data buffer");
    }
    if (!blocks_.pool().work().Spend(cost::InflatedBytes(block.size()))) return kLimitExceeded;
    size_t count = 0;
    const XPSErrorCode status = InflateInto(block.span(), count);
    block.truncate(count);
    blocks_.pushReserved(std::move(block));
    return status;
  }

  // Inflates into `output` until it is full or the data ends or fails; `count` is how many bytes came.
  XPSErrorCode InflateInto(MutableBytes output, size_t& count) {
    int result = Inflate(output);
    count = output.size() - inflater_.avail_out;
    produced_ += count;
    if (produced_ == part_->size_ && NeedsMore(result)) {
      uint8_t surplus = 0;
      result = Inflate({&surplus, 1});
      if (inflater_.avail_out == 0) return part_->ReportOversize();
      // Every declared byte has come, so nothing is lost if the end mark is missing.
      if (NeedsMore(result)) return kOk;
    }
    return Interpret(result);
  }

  // Returns one of them for use as the next block, if there was any.
  PoolVector<uint8_t> DropConsumedBlocks() {
    const size_t count = (consumed_ - held_) / step_;
    if (count == 0) return PoolVector<uint8_t>(blocks_.pool());
    PoolVector<uint8_t> spare = std::move(blocks_.front());
    blocks_.erase(blocks_.begin(), blocks_.begin() + count);
    held_ += count * step_;
    return spare;
  }

  int Inflate(MutableBytes output) {
    // zlib refuses a null pointer even where there is no room behind it.
    uint8_t nowhere = 0;
    inflater_.next_out = output.empty() ? &nowhere : output.data();
    inflater_.avail_out = static_cast<uInt>(output.size());
    const uInt available = inflater_.avail_in;
    const int result = inflate(&inflater_, Z_PARTIAL_FLUSH);
    blocks_.pool().work().Charge(cost::DeflatedBytes(available - inflater_.avail_in));
    inflater_.next_out = nullptr;
    return result;
  }

  static bool NeedsMore(int result) { return result == Z_OK || result == Z_BUF_ERROR; }

  XPSErrorCode Interpret(int result) {
    ended_ = result == Z_STREAM_END;
    if (ended_ || (NeedsMore(result) && inflater_.avail_out == 0)) return kOk;
    if (NeedsMore(result)) {
      return XPSReportError(part_->log_, kBadContainer, "Deflated data of \"%s\" ends early", part_->name().c_str());
    }
    if (result == Z_MEM_ERROR) return XPSReportError(part_->log_, kOutOfMemory, "Memory error from ZIP inflate");
    return XPSReportError(part_->log_, kInternalError, "Unknown error %d \"%s\" from ZIP inflate", result,
                          zError(result));
  }

  z_stream inflater_ = {};
  const size_t step_;                       // The size of a block.
  PoolVector<PoolVector<uint8_t>> blocks_;  // Output not dropped yet; all but the last are full.
  size_t held_ = 0;                         // Where the first of them starts in the output.
  size_t produced_ = 0;
  bool ended_ = false;
  XPSErrorCode error_ = kOk;
};

XPSErrorCode XPSZipPart::Open(Ref<XPSInputStream>& stream) {
  if (method_ == XPSZipMethod::kStored) {
    if (data_.size() > size_) return ReportOversize();
    stream = MakeRef<WholeStream>(data_.pool(), *this);
    return stream ? kOk : XPSReportError(log_, kOutOfMemory, "Error allocating stored input stream");
  }
  if (method_ != XPSZipMethod::kDeflated) {
    return XPSReportError(log_, kInvalidValue, "Unsupported compression method %u", unsigned{ToNumber(method_)});
  }
  stream = nullptr;
  PoolVector<uint8_t> inflated(data_.pool());
  if (size_ <= kBlockSize)
    RETURN_IF_FAILED(TryInflateAtOnce(inflated));
  else if (size_ <= kBufferBudget)
    TryInflateIfAffordable(inflated);
  if (inflated.empty()) return OpenDeflated(stream, kBlockSize);
  stream = MakeRef<WholeStream>(data_.pool(), *this, std::move(inflated));
  return stream ? kOk : XPSReportError(log_, kOutOfMemory, "Error allocating deflated input stream");
}

// Only for a size that the data can have, since the reader may well believe it.
XPSErrorCode XPSZipPart::OpenInflatingInSteps(Ref<XPSInputStream>& stream, size_t step) {
  stream = nullptr;
  if (method_ != XPSZipMethod::kDeflated || size_ == 0 || size_ > kPlausibleRatio * data_.size()) return kOk;
  return OpenDeflated(stream, std::max<size_t>(step, 1));
}

XPSErrorCode XPSZipPart::OpenDeflated(Ref<XPSInputStream>& stream, size_t step) {
  Ref<DeflatedStream> deflated = MakeRef<DeflatedStream>(data_.pool(), *this, step);
  if (!deflated) return XPSReportError(log_, kOutOfMemory, "Error allocating deflated input stream");
  RETURN_IF_FAILED(deflated->Init());
  stream = std::move(deflated);
  return kOk;
}

XPSErrorCode XPSZipPart::ReadAll(PoolVector<uint8_t>& bytes) {
  bytes.clear();
  if (method_ == XPSZipMethod::kDeflated) RETURN_IF_FAILED(TryInflateAtOnce(bytes));
  return bytes.empty() ? XPSInputPart::ReadAll(bytes) : kOk;
}

// Exactly what a stream would be given, where one would be given it whole.
void XPSZipPart::InflateWhole(PoolVector<uint8_t>& bytes) {
  bytes.clear();
  if (method_ == XPSZipMethod::kDeflated && size_ > kBlockSize && size_ <= kBufferBudget) TryInflateIfAffordable(bytes);
}

// Leaves `bytes` empty for an entry that is in any way irregular.
XPSErrorCode XPSZipPart::TryInflateAtOnce(PoolVector<uint8_t>& bytes) {
  if (size_ == 0 || size_ > kPlausibleRatio * data_.size()) return kOk;
  if (!bytes.Reserve(size_) || !bytes.ResizeUninitialized(size_)) {
    return XPSReportError(log_, kOutOfMemory, "Error allocating deflated input stream data buffer");
  }
  if (!data_.pool().work().Spend(cost::Inflation(data_.size(), size_))) return kLimitExceeded;
  if (!inflater_->InflateExactly(data_.span(), bytes.span())) bytes.clear();
  return kOk;
}

// Leaves `bytes` empty, and the pool and the meter as they were, unless the entry is regular and its memory and work
// fit in what the job has left. So the stream that takes over from a refusal finds the same limits and damage as
// always.
void XPSZipPart::TryInflateIfAffordable(PoolVector<uint8_t>& bytes) {
  PMPool& pool = data_.pool();
  PMWorkMeter& meter = pool.work();
  const uint64_t mostWork = cost::Inflation(data_.size(), size_);
  const bool roomy = pool.limit() == PMPool::kNoLimit || size_ < pool.limit() - pool.inUse();
  if (size_ == 0 || size_ > kPlausibleRatio * data_.size() || irregular_ || !roomy || meter.exhausted() ||
      mostWork > meter.limit() - meter.spent()) {
    return;
  }
  PoolVector<uint8_t> inflated(pool, PMFlags{PMFlag::kNoReclaim, PMFlag::kNoNotify});
  size_t used = 0;
  if (!inflated.ResizeUninitialized(size_)) return;
  irregular_ = !inflater_->InflateExactly(data_.span(), inflated.span(), &used);
  if (irregular_) return;
  // As the stream would charge for reading it all.
  meter.Charge(cost::Inflation(used, size_));
  bytes.swap(inflated);
}

XPSErrorCode XPSZipPart::ReportOversize() const {
  return XPSReportError(log_, kBadContainer, "\"%s\" is longer than its declared %u bytes", name().c_str(), size_);
}

// Only streams point into the data, and each of them holds a reference.
void XPSZipPart::Compact() {
  if (refCount() != 1 || data_.empty()) return;
  PoolVector<uint8_t> copy(data_.pool(), PMFlag::kNoReclaim);
  if (!copy.Reserve(data_.size()) || !std::less<>()(copy.data(), data_.data())) return;
  if (copy.Assign(data_.span())) data_.swap(copy);
}

}  // namespace inkcount
