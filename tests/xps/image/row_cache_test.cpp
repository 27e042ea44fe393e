#include "xpsrip/xps/image/row_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_pool.h"

namespace inkcount {
namespace {

// Gray rows of a mebibyte, or as wide as asked, filled with their number.
class Rows final : public XPSImageDecoder {
 public:
  explicit Rows(uint32_t count, uint32_t width = 1 << 20) {
    info_ = {.width = width, .height = count, .components = 1};
  }

  int decoded = 0;

 private:
  XPSErrorCode DecodeRow(uint32_t y, XPSImageRow& row) override {
    ++decoded;
    samples_.assign(info_.width, y);
    row = {samples_.data()};
    return XPSErrorCode::kOk;
  }

  std::vector<uint8_t> samples_;
};

// A part that inflates to as many mebibytes as asked, each filled with its number.
class Inflating final : public XPSInputPart {
 public:
  Inflating(PMPool& pool, size_t mebibytes) : XPSInputPart(PoolString(pool)), mebibytes_(mebibytes) {}

  uint32_t Size() override { return mebibytes_ << 20; }
  XPSErrorCode Open(Ref<XPSInputStream>&) override { return XPSErrorCode::kInternalError; }
  void InflateWhole(PoolVector<uint8_t>& bytes) override {
    bytes.pool().work().Charge(1000);
    if (bytes.ResizeUninitialized(Size())) std::fill(bytes.begin(), bytes.end(), mebibytes_);
  }
  void Compact() override {}

 private:
  size_t mebibytes_;
};

PoolPtr<XPSImageCache> Kept(PMPool& pool, uint32_t mebibytes) {
  Rows source(mebibytes);
  PoolPtr<XPSImageCache> cache = MakePooled<XPSImageCache>(pool);
  EXPECT_TRUE(cache->Allocate(pool, source));
  EXPECT_EQ(cache->Finish(), XPSErrorCode::kOk);
  return cache;
}

// A reader that passes over rows still leaves the cache with all of them, and once it has them it reads none again.
TEST(ImageCache, KeepsTheRowsThatAreSkippedAndLeavesThemWhereTheyAre) {
  TestPool pool;
  Rows source(6, 16);
  XPSImageCache cache;
  ASSERT_TRUE(cache.Allocate(pool, source));
  EXPECT_TRUE(cache.keepsRows());
  EXPECT_FALSE(source.keepsRows());
  std::vector<const uint8_t*> seen;
  XPSImageRow row;
  for (int y = 0; y < 6; ++y) {
    if (y % 3 == 1) {
      ASSERT_EQ(cache.SkipRow(), XPSErrorCode::kOk);
    } else {
      ASSERT_EQ(cache.ReadRow(row), XPSErrorCode::kOk);
      seen.push_back(row.colors);
    }
  }
  EXPECT_TRUE(cache.complete());
  EXPECT_EQ(cache.SkipRow(), XPSErrorCode::kEndOfData);

  cache.Rewind();
  for (int y = 0; y < 6; ++y) {
    if (y % 2 == 0) {
      ASSERT_EQ(cache.SkipRow(), XPSErrorCode::kOk);
      continue;
    }
    ASSERT_EQ(cache.ReadRow(row), XPSErrorCode::kOk);
    EXPECT_EQ(row.colors[15], y);
    if (y == 3) {
      EXPECT_EQ(row.colors, seen[2]);
    }
  }
  EXPECT_EQ(source.decoded, 6);
}

TEST(ImageStore, DropsTheRowsThatWereUsedLongestAgo) {
  TestPool pool;
  XPSImageStore store(pool);
  store.Add({"a"}, Kept(pool, 5));
  store.Add({"b"}, Kept(pool, 5));
  EXPECT_TRUE(store.Find({"a"}).rows);
  store.Add({"c"}, Kept(pool, 5));
  EXPECT_FALSE(store.Find({"b"}).rows);
  EXPECT_FALSE(store.Find({"a", true}).rows);

  XPSImageCache* kept = store.Find({"a"}).rows;
  ASSERT_TRUE(kept);
  XPSImageRow row;
  for (int y = 0; y < 5; ++y) {
    ASSERT_EQ(kept->ReadRow(row), XPSErrorCode::kOk);
    EXPECT_EQ(row.colors[9], y);
  }
  for (int i = 0; i < 100; ++i) store.Add({std::to_string(i)}, nullptr);
  EXPECT_FALSE(store.Find({"a"}).rows);
}

TEST(ImageStore, KeepsALargeImageOnlyIfItIsTiledOrComesAgain) {
  TestPool pool;
  XPSImageStore store(pool);
  EXPECT_FALSE(store.IsWorthKeeping({"a"}, Rows(8).info(), /*tiled=*/false));
  EXPECT_TRUE(store.IsWorthKeeping({"a"}, Rows(8).info(), /*tiled=*/true));
  store.Add({"a"}, nullptr);
  EXPECT_TRUE(store.IsWorthKeeping({"a"}, Rows(8).info(), /*tiled=*/false));
  EXPECT_FALSE(store.IsWorthKeeping({"a"}, Rows(9).info(), /*tiled=*/true));
}

// The inflated part is kept, of the last few images only, where their rows are not; taking it again costs what
// inflating it cost, and it is not given where the meter cannot afford that.
TEST(ImageStore, KeepsTheInflatedPartsOfTheLastImagesWithoutRows) {
  TestPool pool;
  XPSImageStore store(pool);
  EXPECT_FALSE(store.InflatePart(*MakeRef<Inflating>(pool, pool, 0)));
  const Ref<Inflating> part = MakeRef<Inflating>(pool, pool, 2);
  const uint64_t spent = pool.work().spent();
  const Ref<const XPSImagePartBytes> two = store.InflatePart(*part);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->bytes.size(), 2u << 20);
  EXPECT_EQ(two->work, pool.work().spent() - spent);
  EXPECT_GT(two->work, cost::Allocation(2 << 20));

  store.Add({"a"}, nullptr, two);
  store.Add({"b"}, nullptr, store.InflatePart(*MakeRef<Inflating>(pool, pool, 3)));
  const uint64_t before = pool.work().spent();
  EXPECT_EQ(store.Find({"a"}).partBytes, two);
  EXPECT_EQ(pool.work().spent() - before, two->work + cost::NameSearch(2, 1));
  store.Add({"c"}, nullptr, store.InflatePart(*MakeRef<Inflating>(pool, pool, 3)));
  EXPECT_FALSE(store.Find({"b"}).partBytes);
  EXPECT_TRUE(store.Find({"a"}).partBytes);

  pool.work().setLimit(pool.work().spent() + two->work - 1);
  EXPECT_FALSE(store.Find({"a"}).partBytes);
  pool.work().setLimit(PMWorkMeter::kNoLimit);
  EXPECT_TRUE(store.Find({"c"}).partBytes);
  // Rows make the part's bytes needless.
  store.Add({"c"}, Kept(pool, 1), store.Find({"c"}).partBytes);
  EXPECT_TRUE(store.Find({"c"}).rows);
  store.Add({"d"}, Kept(pool, 12));
  const XPSImageStore::Kept c = store.Find({"c"});
  EXPECT_FALSE(c.rows || c.partBytes);
}

}  // namespace
}  // namespace inkcount
