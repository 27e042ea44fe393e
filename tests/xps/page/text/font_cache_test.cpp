#include "xpsrip/xps/page/text/font_cache.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/test_fonts.h"
#include "tests/support/test_job.h"
#include "tests/support/xps_builder.h"
#include "xpsrip/xps/opc/opc.h"

namespace inkcount {
namespace {

class FontCache : public testing::Test, protected TestJob {
 protected:
  void Open(const XpsBuilder& xps) {
    stream.emplace(xps.Build());
    directory = XPSInputDirectoryCreate(pool, Ref<XPSHostStream>(&*stream), log);
    job.inputDir = directory.get();
    ASSERT_EQ(opc.Start(), XPSErrorCode::kOk);
    ASSERT_EQ(cache.XPSStartUpFonts(), XPSErrorCode::kOk);
  }

  void OpenWithFont(const TestFont& font = {}) { Open(XpsBuilder().AddPart("/f.ttf", kFontContentType, font.Build())); }

  struct Use {
    XPSErrorCode status = XPSErrorCode::kOk;
    Ref<XPSFontCacheEntry> font;
    Ref<XPSFontInstance> instance;
    const FRSGlyph* glyph = nullptr;
  };

  Use Find(std::string_view uri, char32_t character = 'A', PDIMatrix matrix = {100, 0, 0, -100}) {
    Use use;
    use.status = [&] {
      RETURN_IF_FAILED(cache.XPSFontCacheFindFont(uri, use.font));
      RETURN_IF_FAILED(cache.XPSFontCacheFindInstance(*use.font, {matrix, {}, {600, 600}}, use.instance));
      return cache.FindGlyph(*use.font, *use.instance, FRSGlyphCode::Character(character), use.glyph);
    }();
    return use;
  }

  void ForceReclaim() { EXPECT_EQ(PMAlloc(pool, PMPool::kJobLimit), nullptr); }

  std::optional<MemoryHostStream> stream;
  Ref<XPSInputDirectory> directory;
  XPSOpc opc{job};
  XPSFontCache cache{job};
};

TEST_F(FontCache, RendersAGlyphOnceWhereverItsRunsStand) {
  OpenWithFont();
  const FRSGlyph* first = Find("f.ttf").glyph;
  EXPECT_EQ(Find("f.ttf", 'A', {100, 0, 0, -100, 37, 41}).glyph, first);
  EXPECT_EQ(Find("f.ttf", 'B').glyph->rows, 80);
  EXPECT_EQ(cache.fontSelections(), 1u);

  EXPECT_EQ(Find("f.ttf", 'A', {200, 0, 0, -200}).glyph->rows, 100);
  EXPECT_EQ(Find("f.ttf", 'Z').glyph->rows, 10);  // At the first size again.
}

TEST_F(FontCache, ReclaimTakesOnlyWhatNobodyHolds) {
  OpenWithFont();
  const size_t empty = pool.inUse();
  Find("f.ttf");
  ForceReclaim();
  const size_t withPackage = pool.inUse();
  ASSERT_GT(withPackage, empty);
  {
    const Use held = Find("f.ttf");
    Find("f.ttf", 'A', {50, 0, 0, -50});
    ForceReclaim();
    EXPECT_EQ(held.font->instances.size(), 1u);
    EXPECT_EQ(Find("f.ttf").glyph, held.glyph);
    EXPECT_EQ(Find("f.ttf", 'B').glyph->rows, 80);
  }
  ForceReclaim();
  EXPECT_EQ(pool.inUse(), withPackage);
}

TEST_F(FontCache, AJobMayUseMoreFontsThanCanBeOpen) {
  OpenWithFont();
  for (size_t i = 0; i <= FRSRegistry::kMaxOpenFonts; ++i) {
    ASSERT_EQ(Find("f.ttf#x" + std::to_string(i)).status, XPSErrorCode::kOk);
  }
}

TEST_F(FontCache, MemoryStaysFlatOverPagesWithFontsOfTheirOwn) {
  Open(XpsBuilder().AddPart("/f.ttf", kFontContentType, TestFont().Build() + std::string(2 << 20, '\0')));
  for (int page = 0; page < 40; ++page) {
    cache.BeginPage();
    ASSERT_EQ(Find("f.ttf#x" + std::to_string(page)).status, XPSErrorCode::kOk);
    ASSERT_LT(pool.inUse(), 48u << 20);
  }
}

TEST_F(FontCache, MapsCharactersForAWansungFont) {
  OpenWithFont({.characters = {{0xB0A1, 2}}, .encoding = 5});
  EXPECT_EQ(Find("f.ttf", 0xAC00).glyph->rows, 80);
}

TEST_F(FontCache, SaysWhatIsWrongWithAPart) {
  const std::string font = TestFont().Build();
  Open(XpsBuilder()
           .AddPart("/untyped", "", font)
           .AddPart("/image", "image/png", font)
           .AddPart("/empty", kFontContentType, "")
           .AddPart("/no-guid.odttf", kObfuscatedFontContentType, font)
           .AddPart(kObfuscatedFontName, kObfuscatedFontContentType, "short"));
  EXPECT_EQ(Find("missing").status, XPSErrorCode::kIoError);
  EXPECT_EQ(Find("untyped").status, XPSErrorCode::kIncorrectType);
  EXPECT_EQ(Find("image").status, XPSErrorCode::kIncorrectType);
  EXPECT_EQ(Find("empty").status, XPSErrorCode::kOutOfMemory);
  EXPECT_EQ(Find("no-guid.odttf").status, XPSErrorCode::kOk);
  EXPECT_EQ(Find("no-guid.odttf#1").status, XPSErrorCode::kPdiError);
  EXPECT_EQ(Find(kObfuscatedFontName + 1).status, XPSErrorCode::kPdiError);
}

TEST(FontPart, TheCmapScanStaysInsideTheFont) {
  const std::string font = TestFont{.encoding = 0}.Build();
  EXPECT_TRUE(XPSFontHasCmap(AsBytes(font), kXPSSymbolCmap));
  EXPECT_FALSE(XPSFontHasCmap(AsBytes(font), kXPSWansungCmap));
  const size_t needed = 12 + 8 * 16 + 12;  // The directory, and the first table's header and one record.
  for (size_t size = 0; size < font.size(); ++size) {
    const std::vector<uint8_t> cut(font.begin(), font.begin() + static_cast<ptrdiff_t>(size));
    EXPECT_EQ(XPSFontCmapEncoding(cut).has_value(), size >= needed) << size;
  }
}

}  // namespace
}  // namespace inkcount
