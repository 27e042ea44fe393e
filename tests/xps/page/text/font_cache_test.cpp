#include "xpsrip/xps/page/text/font_cache.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <tuple>

#include "tests/support/test_fonts.h"
#include "tests/support/test_job.h"
#include "tests/support/xps_builder.h"
#include "xpsrip/xps/opc/opc.h"

namespace inkcount {
namespace {

// The font with a table of `length` bytes that hardly compress added at its end, under a tag that the font engine
// never reads.
std::string WithTrailingTable(const std::string& font, std::string_view tag, size_t length) {
  const auto at = [&](size_t offset) { return reinterpret_cast<const uint8_t*>(font.data()) + offset; };
  const auto put = [](std::string& out, size_t offset, uint32_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out[offset + i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
  };
  const size_t count = LoadBigEndian<uint16_t>(at(4)), directoryEnd = 12 + 16 * count;
  const size_t tableAt = (font.size() + 16 + 3) / 4 * 4;
  std::string out = font.substr(0, directoryEnd) + std::string(16, '\0') + font.substr(directoryEnd);
  put(out, 4, static_cast<uint32_t>(count + 1), 2);
  for (size_t record = 12; record < directoryEnd; record += 16) {
    put(out, record + 8, LoadBigEndian<uint32_t>(at(record + 8)) + 16, 4);
  }
  std::memcpy(&out[directoryEnd], tag.data(), 4);
  put(out, directoryEnd + 8, static_cast<uint32_t>(tableAt), 4);
  put(out, directoryEnd + 12, static_cast<uint32_t>(length), 4);
  out.resize(tableAt, '\0');
  for (uint32_t state = 1; out.size() < tableAt + length;) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    out += static_cast<char>(state);
  }
  return out;
}

void ExpectSameGlyph(const FRSGlyph& glyph, const FRSGlyph& expected) {
  EXPECT_EQ(glyph.kind, expected.kind);
  EXPECT_EQ(std::tie(glyph.xOffset, glyph.yOffset, glyph.width, glyph.rows),
            std::tie(expected.xOffset, expected.yOffset, expected.width, expected.rows));
  EXPECT_EQ(glyph.advance, expected.advance);
  ASSERT_EQ(glyph.bitmap != nullptr, expected.bitmap != nullptr);
  if (glyph.bitmap) {
    EXPECT_EQ(std::vector(glyph.bitmap->data, glyph.bitmap->data + glyph.bitmap->size() / 4),
              std::vector(expected.bitmap->data, expected.bitmap->data + expected.bitmap->size() / 4));
  }
}

FRSFontSetting Sized(float pixelsPerEm, bool bold = false) {
  return {.glyphMatrix = PDIMatrix::Scaling(pixelsPerEm, -pixelsPerEm), .resolution = {600, 600}, .bold = bold};
}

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
    return FindUnder(uri, {matrix, {}, {600, 600}}, character);
  }

  Use FindUnder(std::string_view uri, const FRSFontSetting& setting, char32_t character = 'A') {
    Use use;
    use.status = [&] {
      RETURN_IF_FAILED(cache.XPSFontCacheFindFont(uri, use.font));
      RETURN_IF_FAILED(cache.XPSFontCacheFindInstance(*use.font, setting, use.instance));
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

// Settings that draw a glyph alike share its rendering, whose advance follows the matrix exactly as if it had been
// rendered anew. Sizes that differ by a hair draw alike, and so do those that a hinted TrueType font rounds to the same
// pixels per em, but for emboldened glyphs, whose strength follows the size itself. Other sizes, transforms,
// resolutions and styles render their own, and so do sideways glyphs and a CFF font, which is hinted at each size as it
// is.
TEST_F(FontCache, SharesARenderingBetweenSettingsThatDrawAlike) {
  Open(XpsBuilder()
           .AddPart("/f.ttf", kFontContentType, TestFont().Build())
           .AddPart("/t.ttf", kFontContentType, ReadFontFile(kTrueTypeFontPath))
           .AddPart("/c.otf", kFontContentType, ReadFontFile(kCffFontPath)));
  const float hair = 100.0001f;
  const auto sideways = [](float pixelsPerEm) {
    FRSFontSetting setting = Sized(pixelsPerEm);
    setting.sidewaysMatrix = setting.glyphMatrix;
    setting.sideways = true;
    return setting;
  };
  FRSFontSetting halfHeight = Sized(hair), skewed = Sized(100);
  halfHeight.resolution.y = 300;
  skewed.glyphMatrix.b = 0.5f;
  const struct {
    const char* font;
    FRSFontSetting first, then;
    bool shared;
  } cases[] = {
      {"f.ttf", Sized(100), Sized(hair), true},
      {"f.ttf", Sized(100), Sized(101), false},
      {"f.ttf", Sized(100), skewed, false},
      {"f.ttf", Sized(100), halfHeight, false},
      {"f.ttf", Sized(100, true), Sized(hair, true), true},
      {"f.ttf", Sized(100), Sized(hair, true), false},
      {"f.ttf", sideways(100), sideways(hair), false},
      {"t.ttf", Sized(33.1f), Sized(33.45f), true},
      {"t.ttf", Sized(33.1f), Sized(34.1f), false},
      {"t.ttf", Sized(33.1f, true), Sized(33.45f, true), false},
      {"t.ttf", Sized(33.1f), Sized(33.1f, true), false},
      {"c.otf", Sized(33.1f), Sized(33.45f), false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const std::string uri = std::string(cases[i].font) + "#x" + std::to_string(i);
    for (const char32_t character : std::u32string_view(U"AegO%")) {
      const FRSGlyph& rendered = *FindUnder(uri, cases[i].first, character).glyph;
      const FRSGlyph& glyph = *FindUnder(uri, cases[i].then, character).glyph;
      ExpectSameGlyph(glyph, *FindUnder(uri + "anew", cases[i].then, character).glyph);
      EXPECT_EQ(glyph.bitmap == rendered.bitmap, cases[i].shared);
      if (cases[i].shared) {
        EXPECT_NE(glyph.advance, rendered.advance);
      }
    }
  }
}

// A refusal while the engine compares a size with those before fails that call alone: the font is set again for the
// next glyph, whatever size it is drawn at.
TEST_F(FontCache, ComparingSizesReadsOnAfterMemoryRanOut) {
  Open(XpsBuilder().AddPart("/t.ttf", kFontContentType, ReadFontFile(kTrueTypeFontPath)));
  const FRSFontSetting first = Sized(33.1f, true), then = Sized(33.45f);
  const Use expectedFirst = FindUnder("t.ttf", first, 'B'), expectedThen = FindUnder("t.ttf", then, 'A');
  ASSERT_TRUE(expectedFirst.glyph && expectedThen.glyph);
  for (uint64_t n = 0;; ++n) {
    SCOPED_TRACE("refusing request " + std::to_string(n));
    const std::string uri = "t.ttf#x" + std::to_string(n);
    const Use held = FindUnder(uri, first);  // As a run holds its font while it draws.
    ASSERT_EQ(held.status, XPSErrorCode::kOk);
    const uint64_t before = pool.attempts();
    pool.FailRequest(n);
    const XPSErrorCode status = FindUnder(uri, then).status;
    const bool refused = pool.attempts() - before > n;
    pool.StopFailing();
    EXPECT_TRUE(status == XPSErrorCode::kOk || status == XPSErrorCode::kOutOfMemory) << ToNumber(status);
    for (const auto& [setting, character, expected] :
         {std::tuple(first, U'B', expectedFirst.glyph), std::tuple(then, U'A', expectedThen.glyph)}) {
      const Use again = FindUnder(uri, setting, character);
      ASSERT_EQ(again.status, XPSErrorCode::kOk);
      ExpectSameGlyph(*again.glyph, *expected);
    }
    if (!refused) break;
  }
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

// A font is kept, and handed to its engine in place, only up to the end of the last table that the engine reads,
// whether it is inflated gradually (a large font whose engine reads all lie in its first half) or whole; and its glyphs
// come out as they do from the whole font. The real font has hinting programs, and reads to its end when alone.
TEST_F(FontCache, KeepsAFontOnlyAsFarAsItsEngineReads) {
  const std::string whole = ReadFontFile(kTrueTypeFontPath);
  const std::string padded = WithTrailingTable(whole, "JSTF", size_t{3} << 20);
  const std::string signedFont = WithTrailingTable(whole, "DSIG", size_t{64} << 10);
  Open(XpsBuilder()
           .AddPart("/whole.ttf", kFontContentType, whole)
           .AddPart("/padded.ttf", kFontContentType, padded)
           .AddPart("/signed.ttf", kFontContentType, signedFont)
           .AddPart(kObfuscatedFontName, kObfuscatedFontContentType, ObfuscateFont(padded)));
  EXPECT_EQ(Find("whole.ttf").font->data.unpacked().size(), whole.size());
  const std::pair<std::string_view, const std::string&> cut[] = {
      {"padded.ttf", padded}, {"signed.ttf", signedFont}, {kObfuscatedFontName + 1, padded}};
  for (const auto& [name, font] : cut) {
    XPSFontData& data = Find(name).font->data;
    const FRSFontData engine = data.EngineData();
    EXPECT_EQ(engine.source, nullptr) << name;
    EXPECT_EQ(engine.bytes.data(), data.unpacked().data()) << name;
    // The directory has one more record than the whole font's, and the tables follow it.
    EXPECT_EQ(AsText(engine.bytes), std::string_view(font).substr(0, whole.size() + 16)) << name;
  }
  for (const PDIMatrix matrix : {PDIMatrix{100, 0, 0, -100}, PDIMatrix{23, 0, 0, -23}, PDIMatrix{60, 45, 45, -60}}) {
    for (const char32_t character : {U'A', U'g', U'@', U'\u00e9'}) {
      const Use expected = Find("whole.ttf", character, matrix);
      ASSERT_NE(expected.glyph, nullptr);
      for (const auto& [name, font] : cut) {
        const Use use = Find(name, character, matrix);
        ASSERT_EQ(use.status, XPSErrorCode::kOk) << name;
        ExpectSameGlyph(*use.glyph, *expected.glyph);
      }
    }
  }
}

// A refusal while a gradually read font is loaded or read fails that call alone, and cleanly: the next call reads on.
// The long family name makes the tables that the engine reads, which are inflated at once, longer than a step.
TEST_F(FontCache, AGradualFontReadsOnAfterMemoryRanOut) {
  const std::string font = WithTrailingTable(TestFont{.family = std::string(24 << 10, 'F')}.Build(), "GPOS", 256 << 10);
  Open(XpsBuilder().AddPart("/f.ttf", kFontContentType, font));
  const Use expected = Find("f.ttf");
  ASSERT_EQ(expected.status, XPSErrorCode::kOk);
  ASSERT_LT(expected.font->data.unpacked().size(), font.size() / 4);
  for (uint64_t n = 0;; ++n) {
    SCOPED_TRACE("refusing request " + std::to_string(n));
    const std::string uri = "f.ttf#x" + std::to_string(n);
    const uint64_t before = pool.attempts();
    pool.FailRequest(n);
    const XPSErrorCode status = Find(uri).status;
    const bool refused = pool.attempts() - before > n;
    pool.StopFailing();
    EXPECT_TRUE(status == XPSErrorCode::kOk || status == XPSErrorCode::kOutOfMemory) << ToNumber(status);
    const Use again = Find(uri);
    ASSERT_EQ(again.status, XPSErrorCode::kOk);
    ExpectSameGlyph(*again.glyph, *expected.glyph);
    if (!refused) break;
  }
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
