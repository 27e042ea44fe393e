#include "xpsrip/xps/image/row_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_pool.h"

namespace inkcount {
namespace {

// Gray rows of a mebibyte, filled with their number.
class Rows final : public XPSImageDecoder {
 public:
  explicit Rows(uint32_t count) { info_ = {.width = 1 << 20, .height = count, .components = 1}; }

 private:
  XPSErrorCode DecodeRow(uint32_t y, XPSImageRow& row) override {
    samples_.assign(info_.width, y);
    row = {samples_.data()};
    return XPSErrorCode::kOk;
  }

  std::vector<uint8_t> samples_;
};

PoolPtr<XPSImageCache> Kept(PMPool& pool, uint32_t mebibytes) {
  Rows source(mebibytes);
  PoolPtr<XPSImageCache> cache = MakePooled<XPSImageCache>(pool);
  EXPECT_TRUE(cache->Allocate(pool, source));
  EXPECT_EQ(cache->Finish(), XPSErrorCode::kOk);
  return cache;
}

TEST(ImageStore, DropsTheRowsThatWereUsedLongestAgo) {
  TestPool pool;
  XPSImageStore store(pool);
  store.Add({"a"}, Kept(pool, 5));
  store.Add({"b"}, Kept(pool, 5));
  EXPECT_TRUE(store.Find({"a"}));
  store.Add({"c"}, Kept(pool, 5));
  EXPECT_FALSE(store.Find({"b"}));
  EXPECT_FALSE(store.Find({"a", true}));

  XPSImageCache* kept = store.Find({"a"});
  ASSERT_TRUE(kept);
  XPSImageRow row;
  for (int y = 0; y < 5; ++y) {
    ASSERT_EQ(kept->ReadRow(row), XPSErrorCode::kOk);
    EXPECT_EQ(row.colors[9], y);
  }
  for (int i = 0; i < 100; ++i) store.Add({std::to_string(i)}, nullptr);
  EXPECT_FALSE(store.Find({"a"}));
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

}  // namespace
}  // namespace inkcount
