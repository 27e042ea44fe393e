#include <numeric>

#include "tests/dl/fixture.h"

namespace inkcount {
namespace {

class DLScreens : public DLTest {
 protected:
  static constexpr std::array<uint8_t, 9> kThresholds = {20, 140, 60, 180, 0, 220, 100, 250, 40};

  Ref<DLScreen> screen = DLScreenCreate(pool, {3, 3, 0, kThresholds});
};

TEST_F(DLScreens, PixelsFollowTheThresholdFormula) {
  for (const int rowShift : {0, 2}) {
    screen = DLScreenCreate(pool, {3, 3, rowShift, kThresholds});
    for (const int bits : {1, 2, 4}) {
      for (int i = 0; i < 2000; ++i) {
        const int x = i % 13 - 6, y = i % 17 - 8, value = i % 256, scaled = value * ((1 << bits) - 1);
        const int threshold =
            std::max<int>(1, kThresholds[FloorMod(y, 3) * 3 + FloorMod(x + FloorDiv(y, 3) * rowShift, 3)]);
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
  EXPECT_EQ(outputs(DLScreenCreateLevels(pool, {1, 1, 0, three}, 3), false), "01112223");
  EXPECT_EQ(outputs(DLScreenCreateLevels(pool, {1, 1, 0, three}, 3), true), "01111223");
  EXPECT_EQ(DLScreenCreateLevels(pool, {2, 1, 0, three}, 3), nullptr);
}

TEST_F(DLScreens, TilesRepeatLikeTheScreen) {
  screen = DLScreenCreate(pool, {3, 3, 1, kThresholds});
  DLScreenLevelCache& cache = *screen->GetCache(2, true);
  const Ref<DLScreenTile> tile = cache.GetTile(100);
  for (int y = 0; y < 3 * cache.tileHeight(); ++y) {
    for (int x = 0; x < 100; ++x) {
      const int column = FloorMod(x - y / cache.tileHeight() * cache.tilePhase(), cache.tileWidth());
      const uint32_t word = tile->words[y % cache.tileHeight() * cache.tileRowBytes() / 4 + column / 16];
      ASSERT_EQ(word >> (30 - 2 * (column % 16)) & 3, cache.Output(100, x, y)) << x << ", " << y;
    }
  }
}

TEST_F(DLScreens, SpansKeepEarlierPixelsAndClearLaterOnes) {
  const DLScreenLevelCache& cache = *screen->GetCache(1, false);
  const uint8_t values[] = {255, 0, 255};
  uint32_t words[] = {0xABFFFFFF, 0x12345678};
  cache.Span(values, words, 40, 0, 6, {.step = 1, .accumulator = 6, .period = 6, .decrement = 3});
  EXPECT_THAT(words, ElementsAre(0xABCC0000, 0x12345678));
  cache.ShadeSpan(words, 62, 0, 4, -0x7FFFFFFF, 0x7FFFFFFF);
  EXPECT_THAT(words, ElementsAre(0xABCC0000, 0xC0000000));
}

TEST_F(DLScreens, LevelsThatScreenAlikeShareATile) {
  DLScreenLevelCache& cache = *screen->GetCache(1, false);
  EXPECT_EQ(screen->GetCache(1, false), &cache);
  EXPECT_NE(screen->GetCache(1, true), &cache);
  EXPECT_EQ(cache.GetTile(20), cache.GetTile(39));
  EXPECT_NE(cache.GetTile(39), cache.GetTile(40));

  const auto classify = [&](std::vector<uint8_t> values) {
    return std::pair(cache.Classify(values).kind, +cache.Classify(values).level);
  };
  EXPECT_EQ(classify({250, 255}), std::pair(DLRunClass::kUniform, 1));
  EXPECT_EQ(classify({0, 255}), std::pair(DLRunClass::kSaturated, 0));
  EXPECT_EQ(classify({0, 249}), std::pair(DLRunClass::kScreened, 0));

  const std::array<uint8_t, 9> raised = {20, 140, 60, 180, 1, 220, 100, 250, 40};
  EXPECT_EQ(screen->Compare(*DLScreenCreate(pool, {3, 3, 0, raised})), 0);
  EXPECT_NE(screen->Compare(*DLScreenCreate(pool, {3, 3, 1, raised})), 0);
}

TEST_F(DLScreens, PurgeDropsTheIdleTilesUsedLongestAgo) {
  std::array<uint8_t, 32> ramp;
  std::iota(ramp.begin(), ramp.end(), 1);
  screen = DLScreenCreate(pool, {32, 1, 0, ramp});
  DLScreenLevelCache& cache = *screen->GetCache(1, false);
  const Ref<DLScreenTile> held = cache.GetTile(20);
  for (int level = 1; level <= 10; ++level) cache.GetTile(level);

  EXPECT_EQ(screen->Purge(3), 0u);
  EXPECT_EQ(screen->Purge(1), 5u * 4);
  EXPECT_EQ(screen->Purge(2), 3u * 4);
  pool.FailFrom(0);
  EXPECT_EQ(cache.GetTile(20), held);
  EXPECT_NE(cache.GetTile(9), nullptr);
  EXPECT_EQ(cache.GetTile(8), nullptr);
}

}  // namespace
}  // namespace inkcount
