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

// Serves as the XML namespace and also as the beginning of the relationship types built below.
constexpr char kRelationshipsNamespace[] = "http://schemas.openxmlformats.org/package/2006/relationships";

// Nothing for a page that is refused.
Counts CountPages(const std::string& package, int32_t pages) {
  TestPool pool;
  // One job answers for all pages, so each page after a refused one also shows that the job can go
  // on. The pool is declared first because it has to outlive the job.
  TestXpsJob job(pool, package);
  Counts counts;
  for (int32_t index = 0; index < pages; ++index) counts.push_back(job.Count({.pageIndex = index, .dpi = 96}));
  return counts;
}

// The counts of the pages that are kept, and nothing for the others.
Counts Keeping(Counts counts, const std::vector<bool>& kept) {
  for (size_t page = 0; page < counts.size(); ++page) {
    // The kept list must be at least as long as the counts.
    if (!kept[page]) counts[page].reset();
  }
  return counts;
}

// The name must be that of an existing entry, written as in the archive, without a leading slash;
// the search result is dereferenced directly. The reference is good only until the vector is
// changed.
std::string& DataOf(Entries& entries, std::string_view name) {
  return std::find_if(entries.begin(), entries.end(), [&](const ZipEntry& entry) { return entry.name == name; })->data;
}

// Two documents of two pages each, every page with a square of its own size: 10, 20, 30 and 40 pixels wide.
Entries TwoDocuments() {
  XpsBuilder xps;
  xps.AddPage(FilledSquare(10, 10, 10), 100, 100).AddPage(FilledSquare(10, 10, 20), 100, 100);
  xps.AddDocument().AddPage(FilledSquare(10, 10, 30), 100, 100).AddPage(FilledSquare(10, 10, 40), 100, 100);
  // The part has an empty content type and is in every package, the undamaged one included, so it
  // cannot explain a difference between the two.
  xps.AddPart("/thumbnail.png", "", "not a picture");
  return xps.Entries();
}

// The reference that damaged packages are held against. At 96 dpi one unit is one pixel, so the
// squares cover 100, 400, 900 and 1600 pixels. A refused page is read as empty counts and fails
// the check instead of being dereferenced.
Counts CountsOfTwoDocuments() {
  const Counts counts = CountPages(MakeZip(TwoDocuments()), 4);
  for (int page = 0; page < 4; ++page)
    EXPECT_EQ(counts[page].value_or(PageCounts()).inked, 100u * (page + 1) * (page + 1));
  return counts;
}

TEST(Damage, InTheDocumentsCostsOnlyThePagesThatCannotBeReached) {
  const Counts all = CountsOfTwoDocuments();
  // The damage gets the markup and the position of its last PageContent, which is the document's
  // second page. Every call starts from fresh entries, so no case inherits the damage of another.
  const auto damaged = [](std::string_view document, auto damage) {
    Entries entries = TwoDocuments();
    std::string& markup = DataOf(entries, document);
    damage(markup, markup.rfind("<PageContent"));
    // The damage can reach only the text of an entry, so the text "lost" stands for its removal,
    // which is done here.
    std::erase_if(entries, [](const ZipEntry& entry) { return entry.data == "lost"; });
    return MakeZip(entries);
  };
  const std::string first = "Documents/1/FixedDocument.fdoc", second = "Documents/2/FixedDocument.fdoc";
  // Cutting or spoiling the markup at its second PageContent leaves the one before it usable, so
  // page three is kept. Without the first document nothing is left, not even the intact pages of
  // the second.
  const struct {
    const char* damage;
    std::string package;
    std::vector<bool> kept;
  } cases[] = {
      {"second document missing",
       damaged(second, [](std::string& xml, size_t) { xml = "lost"; }),
       {true, true, false, false}},
      {"second document cut short",
       damaged(second, [](std::string& xml, size_t at) { xml.resize(at + 5); }),
       {true, true, true, false}},
      {"second document malformed",
       damaged(second, [](std::string& xml, size_t at) { xml.replace(at, 12, "<Oops"); }),
       {true, true, true, false}},
      {"file ending inside the second document",
       [&] {
         // Stored without compression, the markup can be found by its bytes in the archive. The
         // cut falls inside that entry and also takes away everything after it, the central
         // directory included, so the reader has to manage with what comes before. Unlike markup
         // cut short inside a whole archive, this costs page three as well.
         const std::string zip = MakeZip(TwoDocuments(), {.deflate = false});
         Entries entries = TwoDocuments();
         const std::string& xml = DataOf(entries, second);
         return zip.substr(0, zip.rfind(xml) + xml.rfind("<PageContent"));
       }(),
       {true, true, false, false}},
      {"first document missing",
       damaged(first, [](std::string& xml, size_t) { xml = "lost"; }),
       {false, false, false, false}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.damage);
    // Whole counts are compared, so a page that is kept must also be unchanged, not merely
    // present.
    EXPECT_EQ(CountPages(test.package, 4), Keeping(all, test.kept));
  }
}

std::string Relationship(std::string_view id, std::string_view type, std::string_view target,
                         std::string_view more = "") {
  // The values go in unescaped between single quotes, and the last argument is added as raw
  // attributes, which lets a case write an attribute that does not belong there.
  return "<Relationship Id='" + std::string(id) + "' Type='" + std::string(type) + "' Target='" + std::string(target) +
         "' " + std::string(more) + "/>";
}

std::string SequenceRelationship(std::string_view id) {
  // This relationship leads from the package root to the document sequence, and no page can be
  // reached without it.
  return Relationship(id, "http://schemas.microsoft.com/xps/2005/06/fixedrepresentation",
                      "/FixedDocumentSequence.fdseq");
}

// The one relationship that the job needs among others in the package root's part.
std::string RootRelationships(const std::string& before, const std::string& after, std::string_view id = "R1") {
  return "<Relationships xmlns='" + std::string(kRelationshipsNamespace) + "'>" + before + SequenceRelationship(id) +
         after + "</Relationships>";
}

TEST(Damage, ToOneRelationshipCostsOnlyWhatNeedsIt) {
  const std::string ns = kRelationshipsNamespace;
  const std::string thumbnail = Relationship("R0", ns + "/metadata/thumbnail", "/thumbnail.png");
  const std::string core = Relationship("R0", ns + "/metadata/core-properties", "/core.xml");
  const std::string origin = Relationship("R2", ns + "/digital-signature/origin", "/origin.psdsor");
  const Counts all = CountsOfTwoDocuments();
  // When an Id is given twice, the earlier relationship stands. In the first case the sequence
  // comes first as R1 and the later R1 does no harm; in the third, R0 is already taken when the
  // sequence asks for it.
  const struct {
    std::string relationships;
    bool kept;
  } cases[] = {
      // A thumbnail without a content type, an Id that is no name, a missing Target; an Id given before.
      {RootRelationships(thumbnail + Relationship("1a", ns + "/metadata/core-properties", "/core.xml") +
                             "<Relationship Id='R2' Type='urn:x'/>",
                         Relationship("R1", ns + "/digital-signature/origin", "/origin.psdsor")),
       true},
      {RootRelationships(core, Relationship("R2", "urn:x", "/x", "Oops=''")), true},
      // The one that is needed cannot be filed, or is given twice.
      {RootRelationships(core, "", "R0"), false},
      {RootRelationships(origin, SequenceRelationship("R3")), false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.relationships);
    // Only the root relationships are exchanged. All parts stay in place, so what is lost is lost
    // through the relationships alone.
    Entries entries = TwoDocuments();
    DataOf(entries, "_rels/.rels") = test.relationships;
    EXPECT_EQ(CountPages(MakeZip(entries), 4), Keeping(all, std::vector(4, test.kept)));
  }
}

// The empty value says that no language is given.
TEST(Damage, NoneInAnEmptyLanguage) {
  const auto page = [](std::string_view language) {
    const std::string lang = "xml:lang='" + std::string(language) + "' ";
    const std::string body = "<Canvas " + lang + "><Path " + lang + "Data='" + Square(50, 10, 30) +
                             "' Fill='#000000'/><Glyphs " + lang +
                             "Fill='#000000' FontRenderingEmSize='40' OriginX='10' OriginY='90' UnicodeString='A' "
                             "FontUri='/f.ttf'/></Canvas>";
    std::string markup = FixedPageXml(body, 100, 100);
    // The text replaced is the 13 characters of the language that FixedPageXml writes on the root.
    // With it the attribute is tried on all four elements: page, canvas, path and glyphs.
    return markup.replace(markup.find("xml:lang=\"en\""), 13, lang);
  };
  XpsBuilder xps;
  xps.AddResource("/f.ttf", kFontContentType, TestFont().Build()).AddRawPage(page("en")).AddRawPage(page(""));
  const Counts counts = CountPages(xps.Build(), 2);
  // The square covers 30 by 30 pixels and the glyph 20 by 20. They do not overlap, so the sum is
  // 1300, and a missing glyph would show.
  EXPECT_EQ(counts[0].value_or(PageCounts()).inked, 30u * 30 + 20 * 20);
  EXPECT_EQ(counts[1], counts[0]);
}

// Pages refused for faults of their own, among pages that are not.
TEST(Damage, ToAPageCostsThatPageAlone) {
  XpsBuilder xps;
  xps.AddResource("/f.ttf", kFontContentType, TestFont().Build());
  // The squares differ in size, so that a page delivered under a wrong index would be noticed.
  for (int size = 10; size <= 50; size += 10) xps.AddPage(FilledSquare(10, 10, size), 100, 100);
  Entries entries = xps.Entries();
  // The square comes before the unknown element and could be drawn, yet the page has to be
  // refused, not counted in part.
  DataOf(entries, "Documents/1/Pages/2.fpage") = FixedPageXml(FilledSquare(10, 10, 20) + "<Oops/>", 100, 100);
  // The markup of page three is left alone; two print tickets for one page are the whole fault.
  DataOf(entries, "Documents/1/Pages/_rels/3.fpage.rels") =
      RelationshipsXml({{"printticket", "/t1"}, {"printticket", "/t2"}});
  // A font that the page needs, whose relationship cannot be filed.
  DataOf(entries, "Documents/1/Pages/4.fpage") = FixedPageXml(
      "<Glyphs Fill='#000000' FontRenderingEmSize='40' OriginX='10' OriginY='90' UnicodeString='A' FontUri='/f.ttf'/>",
      100, 100);
  std::string& fonts = DataOf(entries, "Documents/1/Pages/_rels/4.fpage.rels");
  // An Id may not begin with a digit, so the relationship is dropped and the font part, though
  // present, cannot be reached from this page.
  fonts.replace(fonts.find("Id=\"R0\""), 7, "Id=\"0\"");

  // Six pages are asked for where there are five. The last index lies past the end and must give
  // nothing.
  const Counts counts = CountPages(MakeZip(entries), 6);
  EXPECT_EQ(counts[0].value_or(PageCounts()).inked, 10u * 10);
  EXPECT_EQ(counts[1], std::nullopt);
  EXPECT_EQ(counts[2], std::nullopt);
  EXPECT_EQ(counts[3], std::nullopt);
  EXPECT_EQ(counts[4].value_or(PageCounts()).inked, 50u * 50);
  EXPECT_EQ(counts[5], std::nullopt);
}

}  // namespace
}  // namespace inkcount
