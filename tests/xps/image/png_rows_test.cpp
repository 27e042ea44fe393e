// Rows inflated in batches against the same rows inflated whole, and where each kind of fault stops them.
#include "xpsrip/xps/image/png_rows.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "tests/support/test_pool.h"

namespace inkcount {
namespace {

constexpr size_t kRowBytes = 30;
constexpr size_t kPixelBytes = 3;
constexpr uint32_t kHeight = 23;

// Rows of noise after filter bytes of every kind, and how zlib compresses them.
struct Data {
  std::vector<uint8_t> rows;
  std::vector<uint8_t> stream;
};

std::vector<uint8_t> Compress(const std::vector<uint8_t>& rows) {
  uLongf size = compressBound(rows.size());
  std::vector<uint8_t> stream(size);
  EXPECT_EQ(compress2(stream.data(), &size, rows.data(), rows.size(), 9), Z_OK);
  stream.resize(size);
  return stream;
}

Data MakeData(uint32_t height) {
  Data data;
  uint32_t state = 12345;
  for (uint32_t y = 0; y < height; ++y) {
    data.rows.push_back(static_cast<uint8_t>(y * 7 % 5));
    for (size_t x = 0; x < kRowBytes; ++x)
      data.rows.push_back(static_cast<uint8_t>((state = state * 1103515245 + 12345) >> 16));
  }
  data.stream = Compress(data.rows);
  return data;
}

// The rows that XPSPNGRows, which is held to the library elsewhere, makes of a sound stream.
std::vector<std::vector<uint8_t>> WholeRows(const Data& data) {
  TestPool pool;
  XPSPNGRows whole(kRowBytes, kHeight, kPixelBytes);
  EXPECT_TRUE(whole.Inflate(pool, data.stream));
  std::vector<std::vector<uint8_t>> rows;
  for (uint32_t y = 0; y < kHeight; ++y) rows.emplace_back(whole.Row(y), whole.Row(y) + kRowBytes);
  return rows;
}

struct Reading {
  size_t batchBytes;
  uint32_t every;     // the rows read lie so many apart
  size_t pieceBytes;  // of the stream that the source hands out at a time
  size_t failsAtPiece = SIZE_MAX;
};

// Each row that is read, and nullopt from the first that is refused on.
std::vector<std::optional<std::vector<uint8_t>>> Stream(const std::vector<uint8_t>& stream, const Reading& reading) {
  TestPool pool;
  XPSPNGStreamedRows rows(kRowBytes, kHeight, kPixelBytes, reading.batchBytes);
  EXPECT_TRUE(rows.Start(pool));
  size_t at = 0;
  size_t pieces = 0;
  std::vector<uint8_t> piece;
  const auto next = [&](Bytes& handed) {
    if (pieces++ == reading.failsAtPiece) return false;
    piece.assign(stream.begin() + at, stream.begin() + std::min(stream.size(), at + reading.pieceBytes));
    at += piece.size();
    handed = piece;
    return true;
  };
  std::vector<std::optional<std::vector<uint8_t>>> read;
  for (uint32_t y = 0; y < kHeight; y += reading.every) {
    const uint8_t* row = rows.Reach(y, next) ? rows.Row(y) : nullptr;
    read.push_back(row ? std::optional(std::vector<uint8_t>(row, row + kRowBytes)) : std::nullopt);
  }
  return read;
}

TEST(PNGStreamedRows, AreTheRowsInflatedWholeWhateverTheBatchesAndPieces) {
  const Data data = MakeData(kHeight);
  const auto whole = WholeRows(data);
  const Reading readings[] = {{1, 1, 1},
                              {1, 4, 7},
                              {2 * (kRowBytes + 1), 1, 50},
                              {3 * (kRowBytes + 1) - 1, 5, 1000},
                              {5 * (kRowBytes + 1), 22, 13},
                              {1 << 20, 3, 100}};
  for (const Reading& reading : readings) {
    SCOPED_TRACE(testing::Message() << reading.batchBytes << " bytes a batch, every " << reading.every << " row, "
                                    << reading.pieceBytes << " bytes a piece");
    const auto read = Stream(data.stream, reading);
    for (size_t k = 0; k < read.size(); ++k) {
      ASSERT_TRUE(read[k]) << "row " << k * reading.every;
      EXPECT_EQ(*read[k], whole[k * reading.every]) << "row " << k * reading.every;
    }
  }
}

// The rows above a fault are handed out, the one where it is met and those below it not.
TEST(PNGStreamedRows, StopAtTheRowWhereAFaultIsMet) {
  const Data data = MakeData(kHeight);
  const auto whole = WholeRows(data);
  std::vector<uint8_t> badRows = data.rows;
  badRows[9 * (kRowBytes + 1)] = 5;
  const std::vector<uint8_t> badFilter = Compress(badRows);
  const std::vector<uint8_t> cut(data.stream.begin(), data.stream.begin() + data.stream.size() / 2);
  const std::vector<uint8_t> rowOver = MakeData(kHeight + 1).stream;
  std::vector<uint8_t> byteOver = data.stream;
  byteOver.push_back(0);

  struct Case {
    const char* name;
    const std::vector<uint8_t>& stream;
    size_t failsAtPiece;
    std::optional<uint32_t> firstRefused;  // none for wherever the stream happens to give out
  };
  const Case cases[] = {
      {"a filter that PNG lacks", badFilter, SIZE_MAX, 9},
      {"a stream cut short", cut, SIZE_MAX, std::nullopt},
      {"a stream that has another row", rowOver, SIZE_MAX, kHeight - 1},
      {"a byte after the stream", byteOver, SIZE_MAX, kHeight - 1},
      {"a source that fails", data.stream, 3, std::nullopt},
  };
  for (const Case& test : cases) {
    for (const size_t batchBytes : {size_t{1}, 4 * (kRowBytes + 1), size_t{1} << 20}) {
      SCOPED_TRACE(testing::Message() << test.name << ", " << batchBytes << " bytes a batch");
      const auto read = Stream(test.stream, {batchBytes, 1, 40, test.failsAtPiece});
      const auto refused = std::find(read.begin(), read.end(), std::nullopt) - read.begin();
      if (test.firstRefused) {
        EXPECT_EQ(refused, *test.firstRefused);
      }
      EXPECT_LT(refused, kHeight);
      EXPECT_TRUE(std::all_of(read.begin() + refused, read.end(), [](const auto& row) { return !row; }));
      for (long y = 0; y < refused; ++y) EXPECT_EQ(*read[y], whole[y]) << "row " << y;
    }
  }
}

}  // namespace
}  // namespace inkcount
