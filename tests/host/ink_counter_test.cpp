#include "host/ink_counter.h"

#include <gmock/gmock.h>

#include <numeric>
#include <random>
#include <vector>

#include "tests/support/page_raster.h"
#include "tests/support/plain_count.h"

namespace inkcount {
namespace {

using testing::ElementsAre;

template <typename Counter>
std::array<uint64_t, 5> Count(Counter count, CountMode mode, const BitmapDesc& bitmap, int fractionBits = 16) {
  InkCounters counters{fractionBits};
  const uint64_t inked = count(mode, counters, bitmap);
  return {counters.cyan, counters.magenta, counters.yellow, counters.black, inked};
}

BitmapDesc Describe(const std::vector<uint32_t>& pixels, int width) {
  return {width, static_cast<int32_t>(pixels.size() / width), width * sizeof(uint32_t),
          reinterpret_cast<const uint8_t*>(pixels.data())};
}

// Runs of every length from a few colours and from noise, with rows that repeat wholly or but for one pixel.
std::vector<uint32_t> RandomPixels(std::mt19937& random, int width, int height) {
  const uint32_t palette[] = {0xFFFFFFFF, 0x00FFFFFF, 0x01000000, 0x00000000, 0x02FF0000, 0x03123456};
  std::vector<uint32_t> pixels;
  for (int y = 0; y < height; ++y) {
    if (y > 0 && random() % 2) {
      for (int x = 0; x < width; ++x) pixels.push_back(pixels[pixels.size() - width]);
      if (random() % 2) pixels[pixels.size() - 1 - random() % width] ^= 0x01000010;
      continue;
    }
    const uint32_t longest = 1 << random() % 9, colors = 1 + random() % 12;
    while (pixels.size() < static_cast<size_t>(y + 1) * width) {
      const uint32_t choice = random() % colors;
      pixels.insert(pixels.end(), 1 + random() % longest, choice < 6 ? palette[choice] : random() % 0x03000000);
    }
    pixels.resize(static_cast<size_t>(y + 1) * width);
  }
  return pixels;
}

TEST(InkCounter, EqualsThePlainCountInEveryMode) {
  std::mt19937 random(1);
  for (int number = 1; number <= 21; ++number) {
    const auto mode = static_cast<CountMode>(number);
    for (const int width : {1, 63, 64, 200, 16500}) {
      const std::vector<uint32_t> pixels = RandomPixels(random, width, 12);
      const int fractionBits = 10 + 2 * (random() % 4);
      ASSERT_EQ(Count(CountInkDots, mode, Describe(pixels, width), fractionBits),
                Count(PlainCount, mode, Describe(pixels, width), fractionBits))
          << "mode " << number << ", width " << width;
    }
  }
}

// Photographs and gradients bring a new colour nearly every pixel, and their dots are summed several colours at a time
// where the processor can: in every mode, with mixed tags and with each tag alone (in rows of whole blocks, which no
// padding mixes with another tag, so that whole batches are weighed with one tag's tables), on grid points and at the
// top of each axis, and in batches that end anywhere, both ways must count as the plain count does.
TEST(InkCounter, WeighsNoiseAsThePlainCountBothWays) {
  std::mt19937 random(4);
  const auto level = [&] {
    const uint32_t choice = random() % 4;
    return choice == 0 ? 16 * (random() % 16) : choice == 1 ? 255 - random() % 2 : random() % 256;
  };
  constexpr uint32_t kMixed = 3;
  for (const auto& [width, onlyTag] :
       {std::pair{7, kMixed}, {64, kMixed}, {333, kMixed}, {333, 0u}, {256, 1u}, {128, 2u}}) {
    std::vector<uint32_t> pixels(width * 40);
    for (uint32_t& pixel : pixels) {
      const uint32_t tag = onlyTag != kMixed ? onlyTag : random() % 8 == 0 ? 0xFF : random() % 3;
      pixel = tag << 24 | level() << 16 | level() << 8 | level();
    }
    for (int number = 1; number <= 21; ++number) {
      const auto mode = static_cast<CountMode>(number);
      const std::array<uint64_t, 5> plain = Count(PlainCount, mode, Describe(pixels, width));
      for (const bool wide : {true, false}) {
        InkCounters counters;
        counters.cache.wide = wide;
        const uint64_t inked = CountInkDots(mode, counters, Describe(pixels, width));
        EXPECT_EQ(plain, (std::array{counters.cyan, counters.magenta, counters.yellow, counters.black, inked}))
            << "width " << width << ", mode " << number << (wide ? ", four at a time" : ", one by one");
      }
    }
  }
}

// A page's counters see one band after another, and remember the weights of the colours that recur: these must follow
// the tables of the mode in which they are counted, and collisions in the cache must not mix colours up.
TEST(InkCounter, RemembersWeightsOnlyForTheTablesThatMadeThem) {
  std::mt19937 random(3);
  std::vector<uint32_t> palette(3000);
  for (uint32_t& color : palette) color = random() % 0x03000000;
  std::vector<uint32_t> pixels;
  // Colours that the cache holds; then so many that some share a slot; then more than it has slots for.
  for (const size_t used : {30, 400, 3000}) {
    const size_t end = pixels.size() + 40000;
    while (pixels.size() < end) pixels.insert(pixels.end(), 1 + random() % 3, palette[random() % used]);
  }
  pixels.resize(pixels.size() / 400 * 400);
  const BitmapDesc bitmap = Describe(pixels, 400);

  // The weights it holds are summed four or eight colours at a time where the processor can; both ways must agree.
  for (const bool wide : {true, false}) {
    InkCounters reused{12};
    reused.cache.wide = wide;
    for (const int number : {13, 14, 15, 16, 17, 18, 19, 20, 21, 1, 13, 19, 19}) {
      const auto mode = static_cast<CountMode>(number);
      const InkCounters before = reused;
      const uint64_t inked = CountInkDots(mode, reused, bitmap);
      const std::array<uint64_t, 5> added = {reused.cyan - before.cyan, reused.magenta - before.magenta,
                                             reused.yellow - before.yellow, reused.black - before.black, inked};
      EXPECT_EQ(added, Count(PlainCount, mode, bitmap, 12))
          << "mode " << number << (wide ? ", many at a time" : ", one by one");
    }
  }

  // Paper between text puts colours that count nothing on the scale beside text alone; black of an image, counted
  // next, must still be weighed with the image's tables. A colour of the text's upper half takes black's slot in the
  // cache, to leave it free there for what the lower half brings.
  std::vector<uint32_t> text(64 * 40);
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = i / 3 % 2 ? 0xFFFFFFFF : i % 5 || i >= text.size() / 2 ? 0x01123456 : 0x010001EE;
  }
  std::vector<uint32_t> black(64 * 40, 0);
  InkCounters counters;
  for (const std::vector<uint32_t>* page : {&text, &black}) {
    const InkCounters before = counters;
    const uint64_t inked = CountInkDots(CountMode::kColorTagged, counters, Describe(*page, 64));
    const std::array<uint64_t, 5> added = {counters.cyan - before.cyan, counters.magenta - before.magenta,
                                           counters.yellow - before.yellow, counters.black - before.black, inked};
    EXPECT_EQ(added, Count(PlainCount, CountMode::kColorTagged, Describe(*page, 64)))
        << (page == &text ? "text" : "black");
  }
}

// Rendered pages bring their tags in a plane, and leave in the pixels' fourth bytes whatever was there. Blocks without
// tags are skipped, blocks of one tag are read where they lie, and the others are rebuilt: all must count as the same
// pixels with their tags merged in, in every mode.
TEST(InkCounter, ATagPlaneCountsLikeMergedTags) {
  enum class Layout { kMixed, kOneTagPerRow, kOneTagPerBlock };
  std::mt19937 random(2);
  for (const Layout layout : {Layout::kMixed, Layout::kOneTagPerRow, Layout::kOneTagPerBlock}) {
    for (const int width : {5, 64, 100, 333}) {
      std::vector<uint32_t> pixels = RandomPixels(random, width, 30);
      // Long stretches of paper and of one colour, which are tallied without being cut into runs.
      for (size_t i = 0; i < pixels.size(); ++i) {
        if (i / width % 5 == 1) pixels[i] = i % width < 70 ? 0xFFFFFF : 0x123456;
      }
      for (uint32_t& pixel : pixels) pixel ^= (random() % 5) << 24;  // Not tags.
      BitmapDesc bitmap = Describe(pixels, width);
      bitmap.tagRowWords = (width + 15) / 16;
      std::vector<uint32_t> tags(bitmap.tagRowWords * bitmap.height);
      for (size_t i = 0; i < tags.size(); ++i) {
        const bool likeAbove = i >= bitmap.tagRowWords && random() % 16 != 0;
        const uint32_t everyPixel = 0x55555555 * (random() % 4);
        const size_t word = i % bitmap.tagRowWords;
        if (likeAbove) {
          tags[i] = tags[i - bitmap.tagRowWords];
        } else if (layout == Layout::kMixed) {
          tags[i] = i % 23 < 9 ? 0 : random();
        } else if (word == 0 || (layout == Layout::kOneTagPerBlock && word % 4 == 0)) {
          tags[i] = everyPixel;
        } else {
          tags[i] = tags[i - 1];
        }
      }
      bitmap.tagPlane = tags.data();

      PageRaster merged;
      merged.BeginPage(width, bitmap.height);
      merged.Take(0, 0, bitmap);
      for (int number = 1; number <= 21; ++number) {
        const auto mode = static_cast<CountMode>(number);
        ASSERT_EQ(Count(CountInkDots, mode, bitmap), Count(PlainCount, mode, merged.bitmap()))
            << "layout " << static_cast<int>(layout) << ", width " << width << ", mode " << number;
      }
    }
  }
}

TEST(InkCounter, SumsDoNotOverflowInLongRowsOrColumns) {
  const std::vector<uint32_t> black(3 * 70000, 0);
  for (const int width : {70000, 3}) {
    EXPECT_THAT(Count(CountInkDots, CountMode::kMono, Describe(black, width)),
                ElementsAre(0, 0, 0, 210000ull * 65535 >> 16, 210000));
  }
}

TEST(InkCounter, CountsNothingItDoesNotUnderstand) {
  const std::vector<uint32_t> black(100, 0);
  BitmapDesc bitmap = Describe(black, 10);
  EXPECT_THAT(Count(CountInkDots, CountMode::kNone, bitmap), testing::Each(0));
  EXPECT_THAT(Count(CountInkDots, CountMode{22}, bitmap), testing::Each(0));
  bitmap.bitsPerPixel = 24;
  EXPECT_THAT(Count(CountInkDots, CountMode::kMono, bitmap), testing::Each(0));
}

TEST(Coverage, TruncatesItsDivisorInSteps) {
  EXPECT_EQ(Coverage(0, 0), 0);
  EXPECT_EQ(Coverage(65535, 65535), 65536);
  EXPECT_EQ(Coverage(65551, 65551), 65551);
  EXPECT_EQ(Coverage(1000000, 5100 * 6600), (1000000 << 4) / (5100 * 6600 >> 12));
  EXPECT_EQ(Coverage(uint64_t{1} << 35, uint64_t{1} << 36), 32768);
}

TEST(InkTables, SeparateAsAPrinterWould) {
  const InkLut* luts[] = {&InkLut0, &InkLut1, &InkLut2, &InkLut3, &InkLut4, &InkLut5, &InkLut6, &InkLut7};
  const auto inked = testing::Lt(200);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const InkLut& lut = *luts[i];
    EXPECT_THAT(std::vector(lut.end() - 4, lut.end()), testing::Each(255));
    EXPECT_THAT(PlainInterpolate(lut, 255, 0, 0), ElementsAre(255, inked, inked, 255));
    EXPECT_THAT(PlainInterpolate(lut, 0, 255, 0), ElementsAre(inked, 255, inked, 255));
    const std::array<int, 4> blue = PlainInterpolate(lut, 0, 0, 255);
    EXPECT_THAT(blue, ElementsAre(testing::Lt(blue[1]), inked, 255, 255));
    for (int gray = 0; gray < 200; ++gray) {
      const std::array<int, 4> ink = PlainInterpolate(lut, gray, gray, gray);
      EXPECT_EQ(std::count(ink.begin(), ink.end(), 255), i == 1 || i == 4 || i == 6 ? 0 : 3) << gray;
    }
  }
  const auto paper = [](const InkLut& lut) { return std::accumulate(lut.begin(), lut.end(), 0); };
  EXPECT_GT(std::min(paper(InkLut4), paper(InkLut5)), std::max({paper(InkLut1), paper(InkLut2), paper(InkLut3)}));
  EXPECT_GT(paper(InkLut6), paper(InkLut4));
  EXPECT_GT(paper(InkLut7), paper(InkLut5));
}

TEST(InkTables, CurvesAndWeightsAreMonotoneBetweenTheirEnds) {
  for (int level = 0; level < 256; ++level) EXPECT_EQ(ToneCurveNormal[level], level);
  EXPECT_EQ(ToneCurveText[10], 0);
  for (const auto& [curve, darkest] : {std::pair(ToneCurveText, 0), {ToneCurveSave, 79}, {ToneCurveSaveMax, 105}}) {
    EXPECT_TRUE(curve.front() == darkest && curve.back() == 255 && std::is_sorted(curve.begin(), curve.end()));
  }
  for (const DotWeights& weights : {DotWeightCyan, DotWeightMagenta, DotWeightYellow, DotWeightBlack}) {
    EXPECT_TRUE(weights.front() == 65535 && weights.back() == 0 && std::is_sorted(weights.rbegin(), weights.rend()));
  }
}

}  // namespace
}  // namespace inkcount
