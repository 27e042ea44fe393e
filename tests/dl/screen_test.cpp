/*
 * Checks threshold screens from the single pixel up to whole bands. The output for one value at
 * one position is first held against a formula and worked digits, and then serves as the reference
 * for tiles and for what a renderer paints. The remaining tests cover spans written straight into
 * words, the sharing of tiles between levels, and which tiles a purge drops. Boxes include their
 * last row and column, and patterns are anchored at the page's origin, not at the band's.
 */
#include <numeric>

#include "tests/dl/page_colors.h"

namespace inkcount {
namespace {

class DLScreens : public DLTest {
 protected:
  // One threshold is 0, which screens treat as 1, so that value 0 never paints.
  static constexpr std::array<uint8_t, 9> kThresholds = {20, 140, 60, 180, 0, 220, 100, 250, 40};

  // Paints a colour, a flat shading and an image of one value, a row each, and compares them with the screen.
  void ExpectScreened(DLRenderer& band, const DLPixmap& raster, DLScreen& expected, uint8_t value) {
    // The band has exactly three rows, so each way of painting gets one of them.
    const auto row = [&](int index) { return PixelBox::FromSize(raster.x, raster.y + index, raster.width, 1); };
    ASSERT_OK(band.DLSetPaintMode(DLPaintMode::kCovering));
    ASSERT_OK(band.DLSetROP(kRopPaint));
    ASSERT_OK(band.DLSetColor({value}));
    ASSERT_OK(band.DLFillRect(row(0)));
    // The slope is not zero, but must be too small to change the value anywhere along the row.
    ASSERT_OK(band.DLSetShading({.dx = {1}, .color = {value}}));
    ASSERT_OK(band.DLFillRect(row(1)));
    ASSERT_OK(band.DLSetROP(kRopCopySource));
    ASSERT_OK(band.DLDrawImage(MakeRef<DLImage>(pool, Raster(ColorFormat::kK8, row(2), value))));
    for (int y = kBand.y0; y <= kBand.y1; ++y) {
      for (int x = kBand.x0; x <= kBand.x1; ++x) {
        ASSERT_EQ(SampleAt(raster, x, y), expected.GetCache(raster.colorFormat)->Output(value, x, y))
            << +value << " at " << x << ", " << y;
      }
    }
  }

  static constexpr PixelBox kBand{32, 7, 99, 9};

  Ref<DLScreen> screen = DLScreenCreate(pool, {3, 3, 0, kThresholds});
};

TEST_F(DLScreens, PixelsFollowTheThresholdFormula) {
  for (const int rowShift : {0, 2}) {
    screen = DLScreenCreate(pool, {3, 3, rowShift, kThresholds});
    for (const int bits : {1, 2, 4}) {
      for (int i = 0; i < 2000; ++i) {
        // The positions run below zero, where plain division and remainder would round the wrong
        // way and break the repeat.
        const int x = i % 13 - 6, y = i % 17 - 8, value = i % 256, scaled = value * ((1 << bits) - 1);
        // Each repeat downwards moves the pattern by rowShift columns. A threshold left at 0 would
        // keep 255 from full ink: at one bit (0 + 255 + 0) >> 8 is 0, while 1 gives 256 >> 8 = 1.
        const int threshold =
            std::max<int>(1, kThresholds[FloorMod(y, 3) * 3 + FloorMod(x + FloorDiv(y, 3) * rowShift, 3)]);
        // For two bits, value 100 and threshold 140, scaled is 300 and the result (140 + 300 + 1)
        // >> 8 = 1; threshold 220 gives 2.
        ASSERT_EQ(screen->GetCache(bits, true)->Output(value, x, y), (threshold + scaled + (scaled >> 8)) >> 8);
        if (bits == 1) {
          ASSERT_EQ(screen->GetCache(1, false)->Output(value, x, y), value >= threshold);
        }
      }
    }
  }
}

TEST_F(DLScreens, MappedAndLevelScreens) {
  std::array<uint8_t, 256> table;
  for (int i = 0; i < 256; ++i) table[i] = i == 0 ? 0 : std::min(3, i / 16 + 1);
  const uint8_t one[] = {100};
  const uint8_t three[] = {50, 100, 200};
  const auto outputs = [](const Ref<DLScreen>& made, bool invert) {
    std::string digits;
    for (const uint8_t value : {0, 60, 75, 90, 100, 160, 175, 255})
      digits += std::to_string(made->GetCache(2, invert)->Output(value, 0, 0));
    return digits;
  };
  EXPECT_EQ(outputs(DLScreenCreateMapped(pool, {1, 1, 0, one}, table), false), "00123333");
  EXPECT_EQ(outputs(DLScreenCreateMapped(pool, {1, 1, 0, one}, table), true), "00000123");
  // The output is how many of the cell's thresholds the value reaches: 90 passes only 50, and 100
  // passes two. Inverted, the digits fit limits of 56, 156 and 206, each threshold taken from 256.
  EXPECT_EQ(outputs(DLScreenCreateLevels(pool, {1, 1, 0, three}, 3), false), "01112223");
  EXPECT_EQ(outputs(DLScreenCreateLevels(pool, {1, 1, 0, three}, 3), true), "01111223");
  // Two cells of three levels need six thresholds, and only three are given.
  EXPECT_EQ(DLScreenCreateLevels(pool, {2, 1, 0, three}, 3), nullptr);
}

TEST_F(DLScreens, BandsPaintThroughMappedAndLevelScreens) {
  for (const ColorFormat format : {ColorFormat::kK2, ColorFormat::kK4}) {
    const int levels = (1 << BitsPerComponent(format)) - 1;
    std::array<uint8_t, 256> table;
    for (int i = 0; i < 256; ++i) table[i] = std::min(levels, (i + 7) / 8);
    std::vector<uint8_t> ascending;
    // Each cell gets its own rising run, one threshold a level. With three levels, threshold 20
    // becomes 6, 91 and 176.
    for (int i = 0; i < 9 * levels; ++i) ascending.push_back((i % levels * 255 + kThresholds[i / levels]) / levels);

    for (const Ref<DLScreen>& each : {DLScreenCreateMapped(pool, {3, 3, 1, kThresholds}, table),
                                      DLScreenCreateLevels(pool, {3, 3, 0, ascending}, levels)}) {
      // The raster starts out patterned, so a pixel that is left unpainted or mixed with the old
      // one shows.
      const DLOwnedPixmap raster = Raster(format, kBand, 0x5A);
      const Ref<DLRenderer> band = DLRenderCreate(context, raster);
      ASSERT_OK(band->DLSetScreens({1, {each}}));
      for (const uint8_t value : {0, 1, 90, 170, 255}) ExpectScreened(*band, raster, *each, value);
    }
  }
}

TEST_F(DLScreens, ATransformBringsItsScreensToABandAndItsClassToTheTags) {
  const PageColors screened(context, ColorFormat::kK1);
  const PageColors contone(context, ColorFormat::kK8);
  const DLOwnedPixmap raster = Raster(ColorFormat::kK1, kBand);
  const DLOwnedPixmap tags = Raster(ColorFormat::kTags, kBand);
  const Ref<DLRenderer> band = DLRenderCreate(context, raster);
  const Ref<DLRenderer> tagger = DLRenderCreate(context, tags);
  int x = kBand.x0;
  for (const DLObjectKind kind : {DLObjectKind::kText, DLObjectKind::kImage, DLObjectKind::kGraphics}) {
    DLScreenSet screens;
    ASSERT_OK(DLScreensOfTransform(*screened.transform(kind), screens));
    // Only the first of these has screens to give.
    for (const Ref<RMData>& transform : {screened.transform(kind), contone.transform(kind), Ref<RMData>()}) {
      // A transform without screens, or none at all, leaves the earlier screens and the earlier
      // tag in force.
      ASSERT_OK(band->DLSetColorTransform(transform));
      ExpectScreened(*band, raster, *screens.screen[0], 100);
      ASSERT_OK(tagger->DLSetColorTransform(transform));
      ASSERT_OK(tagger->DLFillSpan(kBand.y0, x, x));
      ++x;
    }
  }
  // Three pixels for each kind of object, then one that no span touched.
  EXPECT_EQ(Digits(tags, kBand.y0, kBand.x0, x), "2221113330");
}

TEST_F(DLScreens, TilesRepeatLikeTheScreen) {
  screen = DLScreenCreate(pool, {3, 3, 1, kThresholds});
  DLScreenLevelCache& cache = *screen->GetCache(2, true);
  const Ref<DLScreenTile> tile = cache.GetTile(100);
  for (int y = 0; y < 3 * cache.tileHeight(); ++y) {
    for (int x = 0; x < 100; ++x) {
      // Undoes the shift of the tile rows above; three tile heights are walked so that it adds up.
      const int column = FloorMod(x - y / cache.tileHeight() * cache.tilePhase(), cache.tileWidth());
      const uint32_t word = tile->words[y % cache.tileHeight() * cache.tileRowBytes() / 4 + column / 16];
      // A word holds 16 pixels of two bits, the leftmost in the highest bits: column 17 is in word
      // 1, shifted by 28.
      ASSERT_EQ(word >> (30 - 2 * (column % 16)) & 3, cache.Output(100, x, y)) << x << ", " << y;
    }
  }
}

TEST_F(DLScreens, SpansKeepEarlierPixelsAndClearLaterOnes) {
  const DLScreenLevelCache& cache = *screen->GetCache(1, false);
  const uint8_t values[] = {255, 0, 255};
  uint32_t words[] = {0xABFFFFFF, 0x12345678};
  // The stepper shows each value for two pixels, giving 110011 from bit 8 on. The byte before
  // stays, the rest of the word is cleared, and the next word is not touched.
  cache.Span(values, words, 40, 0, 6, {.step = 1, .accumulator = 6, .period = 6, .decrement = 3});
  EXPECT_THAT(words, ElementsAre(0xABCC0000, 0x12345678));
  // The four values are far below zero, 0, far above the range, and twice that. The last would
  // wrap to a negative number in 32 bits and lose its ink, so the sum must saturate.
  cache.ShadeSpan(words, 62, 0, 4, -0x7FFFFFFF, 0x7FFFFFFF);
  EXPECT_THAT(words, ElementsAre(0xABCC0000, 0xC0000000));
}

TEST_F(DLScreens, LevelsThatScreenAlikeShareATile) {
  DLScreenLevelCache& cache = *screen->GetCache(1, false);
  EXPECT_EQ(screen->GetCache(1, false), &cache);
  EXPECT_NE(screen->GetCache(1, true), &cache);
  // No threshold lies between 21 and 39, so these levels give the same pixels; 40 is a threshold
  // itself.
  EXPECT_EQ(cache.GetTile(20), cache.GetTile(39));
  EXPECT_NE(cache.GetTile(39), cache.GetTile(40));

  const auto classify = [&](std::vector<uint8_t> values) {
    return std::pair(cache.Classify(values).kind, +cache.Classify(values).level);
  };
  // From 250, the highest threshold, every pixel is inked. So 250 and 255 are alike, 0 and 255
  // need no thresholds, and 249 does.
  EXPECT_EQ(classify({250, 255}), std::pair(DLRunClass::kUniform, 1));
  EXPECT_EQ(classify({0, 255}), std::pair(DLRunClass::kSaturated, 0));
  EXPECT_EQ(classify({0, 249}), std::pair(DLRunClass::kScreened, 0));

  const std::array<uint8_t, 9> raised = {20, 140, 60, 180, 1, 220, 100, 250, 40};
  // The thresholds 0 and 1 act alike, so the screens compare as equal, whereas another shift makes
  // them differ.
  EXPECT_EQ(screen->Compare(*DLScreenCreate(pool, {3, 3, 0, raised})), 0);
  EXPECT_NE(screen->Compare(*DLScreenCreate(pool, {3, 3, 1, raised})), 0);
}

TEST_F(DLScreens, PurgeDropsTheIdleTilesUsedLongestAgo) {
  std::array<uint8_t, 32> ramp;
  std::iota(ramp.begin(), ramp.end(), 1);
  screen = DLScreenCreate(pool, {32, 1, 0, ramp});
  DLScreenLevelCache& cache = *screen->GetCache(1, false);
  // This is the tile used longest ago, but the reference keeps it from being idle.
  const Ref<DLScreenTile> held = cache.GetTile(20);
  for (int level = 1; level <= 10; ++level) cache.GetTile(level);

  EXPECT_EQ(screen->Purge(3), 0u);
  // Each tile is one row of 32 bits, hence 4 bytes. First the tiles of levels 1 to 5 go, then 6 to
  // 8.
  EXPECT_EQ(screen->Purge(1), 5u * 4);
  EXPECT_EQ(screen->Purge(2), 3u * 4);
  // No tile can be made from here on, so a tile that is returned was kept and a null one was
  // dropped.
  pool.FailFrom(0);
  EXPECT_EQ(cache.GetTile(20), held);
  EXPECT_NE(cache.GetTile(9), nullptr);
  EXPECT_EQ(cache.GetTile(8), nullptr);
}

}  // namespace
}  // namespace inkcount
