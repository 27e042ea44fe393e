/*
 * Holds ClutInterpolate to a slow integer model over table entries of 1, 2 and 4 bytes.
 * ExpectReferenceResults fills a table and a run of pixels from a fixed seed, converts the run in
 * one call, then works out each output sample again through Reference and rescales it to the
 * output depth. Two further tests need no model: one samples a known map into the table, the other
 * feeds floats beyond the grid. A Clut only points at its table, so the vector behind it has to
 * outlive the conversion.
 */
#include "xpsrip/ccm/icc/clut.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <limits>
#include <random>

#include "tests/ccm/test_page.h"

namespace inkcount {
namespace {

// The interpolation written down plainly, one output at a time: node k of an axis stands for k / (points - 1) of the
// input's full scale, positions are in 1/2048 of a cell, and the result is in 1/2048 of an entry.
int Reference(const Clut& clut, const std::vector<int>& pixel, int inputBits, int output) {
  // Two-byte entries are big-endian, four-byte ones are in the machine's own order.
  auto entry = [&](size_t index) -> int {
    if (clut.entryBytes == 4) return LoadUnaligned<uint32_t>(clut.table + 4 * index);
    return clut.entryBytes == 1 ? clut.table[index] : LoadBigEndian<uint16_t>(clut.table + 2 * index);
  };
  const int64_t full = (int64_t{1} << inputBits) - 1;
  std::vector<std::pair<int, size_t>> steps;
  // The last input varies fastest. With 3 outputs and 17 points the strides are 3, 51 and 867,
  // from the last axis to the first.
  size_t at = output, stride = clut.outputs;
  for (int d = clut.inputs - 1; d >= 0; stride *= clut.gridPoints[d--]) {
    const int64_t cells = clut.gridPoints[d] - 1;
    // Rounds to the nearest position: byte 128 on 5 points gives (128 * 4 * 2048 + 127) / 255 =
    // 4112, which is node 2 and 16/2048 of the next cell.
    const int64_t position = (pixel[d] * cells * 2048 + full / 2) / full;
    at += position / 2048 * stride;
    // A full-scale input lands exactly on the last node with no fraction, so leaving out zero
    // fractions keeps the walk inside the table.
    if (position % 2048) steps.emplace_back(position % 2048, stride);
  }
  // Largest fraction first, which picks the simplex of the cell that holds the point. Axes with
  // equal fractions may be walked in either order, as the node between them drops out of the sum.
  std::sort(steps.rbegin(), steps.rend());
  int sum = entry(at) * 2048;
  for (const auto& [fraction, step] : steps) {
    sum += (entry(at + step) - entry(at)) * fraction;
    at += step;
  }
  return sum;
}

template <typename In, typename Out>
void ExpectReferenceResults(int inputs, int outputs, uint16_t points, int entryBytes) {
  std::mt19937 random(1);
  Clut clut{inputs, outputs, entryBytes};
  clut.gridPoints.fill(points);
  ByteVector table(clut.tableBytes());
  for (uint8_t& byte : table) byte = static_cast<uint8_t>(random());
  // The remainder keeps entries within 0 to 65280, which is 255 * 256, so no entry stands for more
  // than level 255.
  if (entryBytes == 4) {  // in 1/256 of a level
    for (size_t at = 0; at < table.size(); at += 4) {
      StoreUnaligned(&table[at], LoadUnaligned<uint16_t>(&table[at]) % 65281u);
    }
  }
  clut.table = table.data();

  // Rich in the ends of the range and in repeats, where the short cuts lie.
  constexpr size_t kPixels = 3000;
  std::vector<In> source(kPixels * inputs);
  for (size_t i = 0; i < source.size(); ++i) {
    const size_t pixel = i / inputs;
    // The cast turns -1 into full scale. Pixels with a remainder of 3 by 11 are full scale in
    // every channel, unless the next line overwrites them with their neighbour.
    source[i] = static_cast<In>(random() % 4 == 0 || pixel % 11 == 3 ? -1 : random() % 8 ? random() : 0);
    if (pixel % 7 == 4) source[i] = source[i - inputs];
  }
  std::vector<Out> target(kPixels * outputs);
  ASSERT_EQ(ClutInterpolate({kPixels, SampleFormat(inputs, 8 * sizeof(In)), source.data()},
                            {kPixels, SampleFormat(outputs, 8 * sizeof(Out)), target.data()}, clut),
            RMStatus::kOk);

  for (size_t i = 0; i < target.size(); ++i) {
    const auto first = source.begin() + i / outputs * inputs;
    const int sum = Reference(clut, {first, first + inputs}, 8 * sizeof(In), i % outputs);
    int expected = (sum + 1024) / 2048;
    if (entryBytes == 4) {  // entries of 1/256 of a level
      // Byte output is rounded once, straight from the sum; 16-bit output starts from the entry
      // already rounded. The top entry 65280 gives (65280 * 257 + 128) >> 8 = 65535.
      expected = sizeof(Out) == 1 ? (sum + 128 * 2048) / (256 * 2048) : (expected * 257 + 128) >> 8;
    } else if (entryBytes != sizeof(Out)) {
      expected = entryBytes == 1 ? expected * 257 : (expected + 128) / 257;
    }
    ASSERT_EQ(target[i], expected) << inputs << " to " << outputs << ", sample " << i;
  }
}

TEST(Clut, EveryKernelGivesThePlainResult) {
  for (auto [inputs, points] :
       {std::pair{1, 256}, {1, 257}, {1, 4097}, {2, 5}, {3, 33}, {3, 17}, {4, 17}, {4, 9}, {8, 3}}) {
    for (int outputs : {1, 3, 4, 7}) {
      ExpectReferenceResults<uint8_t, uint8_t>(inputs, outputs, points, 1);
      ExpectReferenceResults<uint8_t, uint8_t>(inputs, outputs, points, 4);
    }
    ExpectReferenceResults<uint8_t, uint8_t>(inputs, 3, points, 2);
    ExpectReferenceResults<uint16_t, uint8_t>(inputs, 3, points, 4);
    ExpectReferenceResults<uint8_t, uint16_t>(inputs, 3, points, 1);
    ExpectReferenceResults<uint8_t, uint16_t>(inputs, 3, points, 4);
    ExpectReferenceResults<uint16_t, uint8_t>(inputs, 3, points, 2);
    ExpectReferenceResults<uint16_t, uint16_t>(inputs, 3, points, 2);
  }
}

// Node k of an axis stands for k / (points - 1) of full scale: through a table of the map v -> 240 v / 255, whose nodes
// fall on whole numbers or lie at every byte, every byte comes out as its image rounded, on and between the nodes.
TEST(Clut, BytesLieWhereTheirValuesWereSampled) {
  for (auto [inputs, points] : {std::pair{1, 256}, {2, 5}, {3, 17}, {3, 6}, {4, 17}, {4, 9}}) {
    for (int entryBytes : {1, 2, 4}) {
      SCOPED_TRACE(testing::Message() << inputs << " inputs of " << points << " points, entries of " << entryBytes);
      Clut clut{inputs, inputs, entryBytes};
      clut.gridPoints.fill(static_cast<uint16_t>(points));
      ByteVector table;
      std::vector<int> node(inputs, 0);
      for (size_t i = 0; i < clut.tableBytes() / (inputs * entryBytes); ++i) {
        // Splits the index into grid coordinates, last axis fastest as in Reference: index 20 on
        // three axes of 17 points is node (0, 1, 3).
        for (int d = inputs - 1, rest = static_cast<int>(i); d >= 0; rest /= points) node[d--] = rest % points;
        for (int c = 0; c < inputs; ++c) {
          // The level is rounded first and scaled to the entry's unit afterwards, so all three
          // entry sizes hold the same levels.
          const int entry = (240 * node[c] + (points - 1) / 2) / (points - 1) *
                            (entryBytes == 1   ? 1
                             : entryBytes == 2 ? 257
                                               : 256);
          if (entryBytes == 4) {
            table.resize(table.size() + 4);
            StoreUnaligned(&table[table.size() - 4], static_cast<uint32_t>(entry));
            continue;
          }
          if (entryBytes == 2) table.push_back(static_cast<uint8_t>(entry >> 8));
          table.push_back(static_cast<uint8_t>(entry));
        }
      }
      clut.table = table.data();

      ByteVector source, expected;
      for (int level = 0; level < 256; ++level) {
        // Odd channels fall while even ones rise, so neighbouring axes get different fractions
        // within a pixel.
        for (int c = 0; c < inputs; ++c) source.push_back(static_cast<uint8_t>(c % 2 ? 255 - level : level));
      }
      for (uint8_t value : source) expected.push_back(static_cast<uint8_t>((240 * value + 127) / 255));
      ByteVector target(source.size());
      std::vector<uint16_t> deep(source.size());
      ASSERT_EQ(ClutInterpolate({256, SampleFormat(inputs, 8), source.data()},
                                {256, SampleFormat(inputs, 8), target.data()}, clut),
                RMStatus::kOk);
      EXPECT_EQ(target, expected);
      if (entryBytes == 1) {
        ASSERT_EQ(ClutInterpolate({256, SampleFormat(inputs, 8), source.data()},
                                  {256, SampleFormat(inputs, 16), deep.data()}, clut),
                  RMStatus::kOk);
        EXPECT_TRUE(std::equal(deep.begin(), deep.end(), expected.begin(), [](int a, int b) { return a == 257 * b; }));
      }
    }
  }
}

TEST(Clut, FloatsOutsideTheTableTakeItsEdge) {
  const ByteVector table = {0, 51, 102, 255};
  const Clut clut{2, 1, 1, {2, 2}, table.data()};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first input moves by two entries. The first pixel gives 0.4 * 0.5 + (1 - 0.4) * 0.25 =
  // 0.35; the second is held to (0, 1) and gives 0.2; the third gives 0.4, so NaN counts as 0.
  const std::vector<float> source = {0.5f, 0.25f, -3, 1e30f, 7, nan, 1, 1};
  std::vector<float> target(4);
  ASSERT_EQ(ClutInterpolate({4, SampleFormat(2, 32), source.data()}, {4, SampleFormat(1, 32), target.data()}, clut),
            RMStatus::kOk);
  EXPECT_THAT(target, Near({0.35f, 0.2f, 0.4f, 1}, 1e-6f));
  EXPECT_EQ(ClutInterpolate({4, SampleFormat(2, 32), source.data()}, {4, SampleFormat(1, 8), target.data()}, clut),
            RMStatus::kUnsupportedPixels);
}

}  // namespace
}  // namespace inkcount
