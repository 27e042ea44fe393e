// Damage in one part of a package costs only the pages that depend on that part.
#include <gmock/gmock.h>

#include <algorithm>

#include "tests/support/test_fonts.h"
#include "tests/support/test_pool.h"
#include "tests/xps/page/markup_fixture.h"

namespace inkcount {
namespace {

using Counts = std::vector<std::optional<PageCounts>>;
using Entries = std::vector<ZipEntry>;

constexpr char kSecondDocument[] = "Documents/2/FixedDocument.fdoc";

// Nothing for a page that is refused.
Counts CountPages(const std::string& package, int32_t pages) {
  TestPool pool;
  TestXpsJob job(pool, package);
  Counts counts;
  for (int32_t index = 0; index < pages; ++index) counts.push_back(job.Count({.pageIndex = index, .dpi = 96}));
  return counts;
}

// The counts of the pages that are kept, and nothing for the others.
Counts Keeping(Counts counts, std::vector<bool> kept) {
  for (size_t page = 0; page < counts.size(); ++page) {
    if (!kept[page]) counts[page].reset();
  }
  return counts;
}

ZipEntry& EntryNamed(Entries& entries, std::string_view name) {
  return *std::find_if(entries.begin(), entries.end(), [&](const ZipEntry& entry) { return entry.name == name; });
}

// Two documents of two pages each, every page with a square of its own size.
XpsBuilder TwoDocuments() {
  XpsBuilder xps;
  xps.AddPage(FilledSquare(10, 10, 10), 100, 100).AddPage(FilledSquare(10, 10, 20), 100, 100);
  xps.AddDocument().AddPage(FilledSquare(10, 10, 30), 100, 100).AddPage(FilledSquare(10, 10, 40), 100, 100);
  return xps;
}

TEST(Damage, InTheDocumentsCostsOnlyThePagesThatCannotBeReached) {
  const Entries intact = TwoDocuments().Entries();
  const Counts all = CountPages(MakeZip(intact), 4);
  ASSERT_THAT(all, testing::Each(testing::Ne(std::nullopt)));
  for (int page = 0; page < 4; ++page) EXPECT_EQ(all[page]->inked, (page + 1) * (page + 1) * 100u);

  const std::string& second = EntryNamed(const_cast<Entries&>(intact), kSecondDocument).data;
  const size_t secondPage = second.rfind("<PageContent");
  const struct {
    const char* damage;
    std::string package;
    std::vector<bool> kept;
  } cases[] = {
      {"second document missing", MakeZip([&] {
         Entries entries = intact;
         std::erase_if(entries, [](const ZipEntry& entry) { return entry.name == kSecondDocument; });
         return entries;
       }()),
       {true, true, false, false}},
      {"second document cut short", MakeZip([&] {
         Entries entries = intact;
         EntryNamed(entries, kSecondDocument).data.resize(secondPage + 5);
         return entries;
       }()),
       {true, true, true, false}},
      {"second document malformed", MakeZip([&] {
         Entries entries = intact;
         EntryNamed(entries, kSecondDocument).data.replace(secondPage, 12, "<Oops");
         return entries;
       }()),
       {true, true, true, false}},
      {"file ending inside the second document", [&] {
         const std::string zip = MakeZip(intact, {.deflate = false});
         return zip.substr(0, zip.rfind(second) + secondPage);
       }(),
       {true, true, false, false}},
      {"first document missing", MakeZip([&] {
         Entries entries = intact;
         std::erase_if(entries, [](const ZipEntry& entry) { return entry.name == "Documents/1/FixedDocument.fdoc"; });
         return entries;
       }()),
       {false, false, false, false}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.damage);
    EXPECT_EQ(CountPages(test.package, 4), Keeping(all, test.kept));
  }
}

std::string RootRelationships(const std::string& around, const std::string& sequenceId = "R1") {
  const std::string ns = "http://schemas.openxmlformats.org/package/2006/relationships";
  const size_t middle = around.find('|');
  return "<Relationships xmlns='" + ns + "'>" + around.substr(0, middle) + "<Relationship Id='" + sequenceId +
         "' Type='http://schemas.microsoft.com/xps/2005/06/fixedrepresentation' "
         "Target='/FixedDocumentSequence.fdseq'/>" +
         around.substr(middle + 1) + "</Relationships>";
}

TEST(Damage, ToOneRelationshipCostsOnlyWhatNeedsIt) {
  const std::string ns = "http://schemas.openxmlformats.org/package/2006/relationships";
  const std::string thumbnail = "Type='" + ns + "/metadata/thumbnail' Target='/thumbnail.png'";
  const std::string origin = "Type='" + ns + "/digital-signature/origin' Target='/origin.psdsor'";
  const std::string core = "Type='" + ns + "/metadata/core-properties' Target='/core.xml'";
  const Entries intact = TwoDocuments().AddPart("/thumbnail.png", "", "picture").Entries();
  const Counts all = CountPages(MakeZip(intact), 4);
  ASSERT_THAT(all, testing::Each(testing::Ne(std::nullopt)));

  const struct {
    std::string relationships;
    bool kept;
  } cases[] = {
      // A thumbnail without a content type, an Id that is not a name, a missing Target; a repeated Id.
      {RootRelationships("<Relationship Id='R0' " + thumbnail + "/><Relationship Id='1a' " + core +
                         "/><Relationship Id='R2' Type='urn:x'/>|<Relationship Id='R1' " + origin + "/>"),
       true},
      {RootRelationships("<Relationship Id='R0' " + core + "/>|<Relationship Id='R2' Oops='' " + origin + "/>"), true},
      {RootRelationships("<Relationship Id='R0' " + core + "/>|", "R0"), false},
      {RootRelationships("|<Relationship Id='R2' Type='http://schemas.microsoft.com/xps/2005/06/fixedrepresentation' "
                         "Target='/FixedDocumentSequence.fdseq'/>"),
       false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.relationships);
    Entries entries = intact;
    EntryNamed(entries, "_rels/.rels").data = test.relationships;
    EXPECT_EQ(CountPages(MakeZip(entries), 4), Keeping(all, std::vector(4, test.kept)));
  }
}

std::string WithLanguage(std::string markup, std::string_view language) {
  for (size_t at = 0; (at = markup.find("xml:lang=\"en\"", at)) != std::string::npos; at += 10) {
    markup.replace(at, 13, "xml:lang=\"" + std::string(language) + "\"");
  }
  return markup;
}

// Pages that are refused for their own faults, among pages that are not.
TEST(Damage, ToAPageCostsThatPageAlone) {
  const std::string glyphs =
      "<Glyphs xml:lang=\"en\" Fill='#000000' FontRenderingEmSize='40' OriginX='10' OriginY='90' UnicodeString='A' "
      "FontUri='/f.ttf'/>";
  const std::string everywhere = FixedPageXml("<Canvas xml:lang=\"en\"><Path xml:lang=\"en\" Data='" +
                                                  Square(50, 10, 30) + "' Fill='#000000'/>" + glyphs + "</Canvas>",
                                              100, 100);
  XpsBuilder xps;
  xps.AddResource("/f.ttf", kFontContentType, TestFont().Build());
  xps.AddRawPage(WithLanguage(everywhere, "en")).AddRawPage(WithLanguage(everywhere, ""));
  xps.AddPage(FilledSquare(10, 10, 10) + "<Oops/>", 100, 100).AddPage(FilledSquare(10, 10, 20), 100, 100);
  xps.AddPage(FilledSquare(10, 10, 30), 100, 100).AddPage(FilledSquare(10, 10, 40), 100, 100);
  Entries entries = xps.Entries();
  // A ticket given twice, and a font that the page needs but whose relationship is refused.
  EntryNamed(entries, "Documents/1/Pages/_rels/4.fpage.rels").data =
      RelationshipsXml({{"printticket", "/t1"}, {"printticket", "/t2"}});
  EntryNamed(entries, "Documents/1/Pages/_rels/5.fpage.rels").data =
      RelationshipsXml({{"required-resource", "/f.ttf"}});
  EntryNamed(entries, "Documents/1/Pages/5.fpage").data = FixedPageXml(glyphs, 100, 100);
  {
    std::string& rels = EntryNamed(entries, "Documents/1/Pages/_rels/5.fpage.rels").data;
    rels.replace(rels.find("Id=\"R0\""), 7, "Id=\"0\"");
  }

  const Counts counts = CountPages(MakeZip(entries), 7);
  ASSERT_TRUE(counts[0]);
  EXPECT_EQ(counts[0]->inked, 30u * 30 + 20 * 20);
  EXPECT_EQ(counts[1], counts[0]);
  EXPECT_EQ(counts[2], std::nullopt);
  EXPECT_EQ(counts[3], std::nullopt);
  EXPECT_EQ(counts[4], std::nullopt);
  ASSERT_TRUE(counts[5]);
  EXPECT_EQ(counts[5]->inked, 40u * 40);
  EXPECT_EQ(counts[6], std::nullopt);
}

}  // namespace
}  // namespace inkcount
