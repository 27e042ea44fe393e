/*
 * Builds small metafiles in memory and checks what becomes of them on the EMF route, both in the
 * rendered page and in the counts. RenderMetafile gives the page, whose pixels carry a colour and
 * a tag for the kind of object; Count runs the same bytes through a handle, as a host would. The
 * first tests fix which tag wins and what counts as an image, the next compares the reduction
 * levels, and the last goes through metafiles that must be refused.
 */
#include <gtest/gtest.h>

#include "tests/support/emf_builder.h"
#include "tests/support/emf_page.h"
#include "xpsrip/base/bytes.h"

namespace inkcount {
namespace {

const EmfDib kGray(1, 1, 32, {0x808080});

// Returns what VNT_Process does.
int32_t Count(const std::vector<uint8_t>& bytes, const char* options, InkCountResult& result) {
  CInterfaceManager handle(options);
  handle.Initialize(options);
  return handle.Process(OpenMetafile(bytes).get(), result);
}

// The image is drawn after the fill and the text but doesn't take their tags: all three cover (7,
// 7), fill and image cover (15, 15), and only the image reaches (25, 25). The white fill at the
// end clears the tag at (1, 1), where text was before.
TEST(EmfRoute, TextWinsOverGraphicsAndGraphicsOverImages) {
  EmfBuilder b;
  b.Brush(0xFF0000).Fill(0, 0, 20, 20).Font({}).Add(EMR_SETBKCOLOR, {0x404040}).Text(0, 0, u"", {}, 2, {0, 0, 10, 10});
  b.Image({0, 5, 30, 30}, kGray).Brush(0xFFFFFF).Fill(0, 0, 2, 2);
  const auto page = RenderMetafile(b.Build());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->tag(7, 7), PixelTag::kText);
  EXPECT_EQ(page->tag(15, 15), PixelTag::kGraphics);
  EXPECT_EQ(page->tag(25, 25), PixelTag::kImage);
  EXPECT_EQ(page->tag(1, 1), PixelTag::kNone);
  EXPECT_EQ(page->tag(40, 40), PixelTag::kNone);

  // Without object tags all ink is found under kImage, so that count must equal the ink of all
  // tags in the first page.
  const auto untagged = RenderMetafile(b.Build(), "ID_REDUCELEVEL=FULL,ID_OBJECTMODE=NONE");
  ASSERT_TRUE(untagged);
  EXPECT_EQ(untagged->CountInked(PixelTag::kImage), page->CountInked());
}

TEST(EmfRoute, EveryTransferOfABitmapIsAnImage) {
  constexpr uint32_t kCopy = EmfBuilder::kSourceCopy;
  const EmfWords source = {1.f, 0, 0, 1.f, 0, 0, 0, 0, 0, 0, 0, 0}, noMask = {0, 0, 0, 0, 0, 0, 0};
  // Each call below draws at its own x, from 0 to 6, and the last image lies at 7. So a kind of
  // record that is not drawn, or not tagged as an image, lowers the count of 8.
  const auto blit = [&](uint32_t x, uint32_t operation) { return EmfWords{x, 0, 1, 1, operation, 0, 0} + source; };
  EmfBuilder b;
  b.Draw(EMR_BITBLT, blit(0, kCopy), {{15, kGray}});
  b.Draw(EMR_STRETCHBLT, blit(1, kCopy) + EmfWords{1, 1}, {{15, kGray}});
  b.Draw(EMR_MASKBLT, blit(2, kCopy) + noMask, {{15, kGray}});
  b.Draw(EMR_TRANSPARENTBLT, blit(3, 0) + EmfWords{1, 1}, {{15, kGray}});
  b.Draw(EMR_ALPHABLEND, blit(4, 0xFF0000) + EmfWords{1, 1}, {{15, kGray}});
  b.Draw(EMR_PLGBLT, EmfWords{5, 0, 6, 0, 5, 1, 0, 0, 1, 1} + source + noMask, {{18, kGray}});
  b.Draw(EMR_SETDIBITSTODEVICE, {6, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1}, {{6, kGray}});
  const auto page = RenderMetafile(b.Image({7, 0, 8, 1}, kGray).Build());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->CountInked(PixelTag::kImage), 8);
}

TEST(EmfRoute, EachLevelCountsTheSameDotsOnFewerPixels) {
  // Black covers 64 x 32 of 128 x 64 pixels, which is 2048 of 8192, or a quarter.
  const std::vector<uint8_t> quarter = EmfBuilder(128, 64).Brush(0).Fill(64, 0, 64, 32).Build();
  int32_t width = 128;
  for (const std::string level : {"FULL", "HALF", "TETRA", "OCTA"}) {
    SCOPED_TRACE(level);
    const std::string options = "ID_COLORMODE=MONO,ID_REDUCELEVEL=" + level;
    const auto page = RenderMetafile(quarter, options.c_str());
    ASSERT_TRUE(page);
    // Compares with the width expected at this level and halves it for the next: 128, 64, 32, 16.
    EXPECT_EQ(page->width(), std::exchange(width, width / 2));
    EXPECT_EQ(page->color(page->width() - 1, 0), 0u);
    InkCountResult result = {};
    EXPECT_EQ(Count(quarter, options.c_str(), result), INKCOUNT_FULL_COVERAGE / 4);
    // The dots are counted at full size whatever the level, so the result stays at 2048, give or
    // take one.
    EXPECT_NEAR(result.page.black, 64 * 32, 1);
  }
}

TEST(EmfRoute, RefusesWhatCannotBeRendered) {
  // Overwrites one field of a good metafile, so that each case differs from it in a single place.
  const auto patched = [](size_t offset, auto value) {
    std::vector<uint8_t> bytes = SampleMetafile();
    StoreUnaligned(&bytes[offset], value);
    return bytes;
  };
  const auto cut = [](size_t lost) {
    std::vector<uint8_t> bytes = SampleMetafile();
    bytes.resize(bytes.size() - lost);
    return bytes;
  };
  // Millions of pairs of edges that cross, again and again.
  EmfWords star = {60000};
  // The points jump between y 0 and 64 while x goes 0, 37, 10, 47, 20 and so on, so every edge
  // spans the full height and crosses a great many others.
  for (int i = 0; i < 60000; ++i) star.push_back(Halves(i * 37 % 64, i % 2 * 64));
  EmfBuilder endless;
  for (int i = 0; i < 3; ++i) endless.Draw(EMR_POLYGON16, star);

  constexpr size_t kDevice = offsetof(EmfHeader, device), kFirstSize = sizeof(EmfHeader) + offsetof(EmfRecord, size);
  // The size of 32768 x 32768 at 4 bytes per pixel is 2^32 bytes, which a product in 32 bits would
  // take for an empty page.
  const std::tuple<const char*, std::vector<uint8_t>, const char*> cases[] = {
      {"reduced to nothing", patched(kDevice, EmfSize{7, 800}), ""},
      {"negative", patched(kDevice, EmfSize{-800, -800}), ""},
      {"4 GiB, which is 0 in 32 bits", patched(kDevice, EmfSize{32768, 32768}),
       "ID_REDUCELEVEL=FULL,ID_OBJECTMODE=NONE"},
      {"beyond 2 GiB in all", patched(kDevice, EmfSize{10000, 10000}), "ID_REDUCELEVEL=FULL"},
      {"a record of no size", patched(kFirstSize, 0), ""},
      {"a record beyond the file", patched(kFirstSize, 0xFFFFFFFC), ""},
      {"cut within a record", cut(4), ""},
      {"cut between records", cut(20), ""},
      {"too much work", endless.Build(), "ID_REDUCELEVEL=FULL"},
      {"a mode that does not count", SampleMetafile(), "ID_COLORMODE=3"},
  };
  for (const auto& [name, bytes, options] : cases) {
    InkCountResult result = {};
    // The file has to open first, which shows that the -1 below comes from processing it. The two
    // inputs after the loop are refused on opening.
    ASSERT_TRUE(OpenMetafile(bytes)) << name;
    EXPECT_EQ(Count(bytes, options, result), -1) << name;
    // A refused job must not report a page as counted.
    EXPECT_EQ(result.pagesAfter, 0u) << name;
  }
  EXPECT_FALSE(OpenMetafile(patched(offsetof(EmfHeader, signature), 0)));
  EXPECT_FALSE(OpenMetafile(std::span(SampleMetafile().data(), 87)));
}

}  // namespace
}  // namespace inkcount
