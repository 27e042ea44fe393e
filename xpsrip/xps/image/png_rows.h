// The image data of a PNG inflated in one go, and unfiltered row by row as the rows are wanted.
//
// zlib inflates a row at a time, and the library then copies the row twice and undoes its filter a byte at a time.
// libdeflate, which inflates two to three times as fast, can only do it whole, so this serves the common images that
// are small enough for that: not interlaced, a byte a sample. Larger ones of that kind are inflated by zlib in batches
// of rows. The filters are undone here, a pixel at a time, and only for the rows that are read and those that they are
// built on.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

#include "xpsrip/base/bytes.h"
#include "xpsrip/base/function_ref.h"
#include "xpsrip/base/memory_budget.h"
#include "xpsrip/pm/buffer.h"

namespace inkcount {

// PNG's filter types.
enum class XPSPNGFilter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

// Undoes `filter` on `row`, in place. `above` is the row before it unfiltered, all zeros for the first row; neither
// overlaps the other. A pixel has 1 to 8 bytes, and the row is a whole number of pixels.
void XPSPNGUnfilter(XPSPNGFilter filter, uint8_t* row, const uint8_t* above, size_t bytes, size_t pixelBytes);

class XPSPNGRows {
 public:
  // Rows of `rowBytes` bytes of pixels of `pixelBytes` bytes, each stored after its filter byte.
  XPSPNGRows(size_t rowBytes, uint32_t height, size_t pixelBytes)
      : rowBytes_(rowBytes), height_(height), pixelBytes_(pixelBytes) {}
  XPSPNGRows(const XPSPNGRows&) = delete;
  XPSPNGRows& operator=(const XPSPNGRows&) = delete;

  size_t dataBytes() const { return SizeProduct(height_, rowBytes_ + 1); }

  // `stream` is the zlib stream of all the image's data. False unless its rows and their filter bytes fit in
  // kBufferBudget and it is sound as zlib would read it (its checksum aside, which the library is told to ignore),
  // fills the rows exactly and leaves no byte over, and every row names a known filter: anything else is left to the
  // library, which knows what to say.
  [[nodiscard]] bool Inflate(PMPool& pool, Bytes stream);

  // Row `y`, unfiltered. Rows are asked for from the top down, with rows passed over between them.
  const uint8_t* Row(uint32_t y);

 private:
  uint8_t* stored(uint32_t y) const { return data_.data() + y * (rowBytes_ + 1); }
  XPSPNGFilter filterOf(uint32_t y) const { return static_cast<XPSPNGFilter>(*stored(y)); }

  const size_t rowBytes_;
  const uint32_t height_;
  const size_t pixelBytes_;
  PoolBuffer<uint8_t> data_;
  PoolBuffer<uint8_t> zeros_;  // the row above the first
  int64_t unfiltered_ = -1;    // the last row whose filter has been undone; none above it is undone later
};

// The image data of a plain PNG too large to be inflated whole, inflated by zlib a batch of rows at a time as the rows
// are wanted, each batch over the last. The library would inflate a row at a time and copy it twice, and zlib would
// copy each row once more into its window; here zlib copies its window once a batch.
//
// Where the data has a fault that XPSPNGRows would leave to the library, the rows above the fault are sound, and the
// library reads them as they are here: so the library is left the rest, from the row where the fault is met. That is
// the last row for a stream that goes on beyond it.
class XPSPNGStreamedRows {
 public:
  // Hands out the stream's next piece, valid until the next call: empty after the last, false at a fault.
  using Source = FunctionRef<bool(Bytes&)>;

  static constexpr size_t kBatchBytes = 256 << 10;

  // As for XPSPNGRows. A batch takes `batchBytes`, or one row where that is less.
  XPSPNGStreamedRows(size_t rowBytes, uint32_t height, size_t pixelBytes, size_t batchBytes = kBatchBytes);
  XPSPNGStreamedRows(const XPSPNGStreamedRows&) = delete;
  XPSPNGStreamedRows& operator=(const XPSPNGStreamedRows&) = delete;
  ~XPSPNGStreamedRows();

  [[nodiscard]] bool Start(PMPool& pool);

  // Whether row `y` is sound, once the data has been inflated as far as it: not from the row on where a fault is met.
  // Rows are asked for from the top down.
  bool Reach(uint32_t y, Source next);
  // Row `y`, unfiltered, of those that Reach has found sound in the batch that it stopped at.
  const uint8_t* Row(uint32_t y);

 private:
  uint8_t* stored(uint32_t y) const { return batch_.data() + (y - first_) * (rowBytes_ + 1); }
  // Moves on to the batch after the current one, and finds how much of it is sound.
  void NextBatch(Source next);
  // Inflates into `out` as much as the stream gives of it; false at a fault or when the stream ends short of it.
  bool Inflate(MutableBytes out, Source next);
  // Whether the stream ends, as zlib reads it, with the data inflated so far, and no byte is left over.
  bool EndsHere(Source next);

  const size_t rowBytes_;
  const uint32_t height_;
  const size_t pixelBytes_;
  const uint32_t batchRows_;
  bool started_ = false;
  z_stream inflater_ = {};
  int result_ = Z_OK;  // of zlib's last call
  PoolBuffer<uint8_t> batch_;
  PoolBuffer<uint8_t> above_;  // unfiltered, the row before the batch's first; all zeros for the first batch
  uint32_t first_ = 0;         // the batch's first row
  uint32_t end_ = 0;           // and the row after its last
  uint32_t soundEnd_ = 0;      // the first row not to be handed out
  int64_t unfiltered_ = -1;
};

}  // namespace inkcount
