// Content types, relationships and discard control, with their parts in every order.
#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "tests/support/test_package.h"
#include "tests/support/xps_builder.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using testing::HasSubstr;
using Type = XPSRelationshipType;
using Entries = std::vector<ZipEntry>;

// Builds small packages whose parts come in chosen or random orders, then puts questions to the
// job and checks answers, error codes and log text. Follow and TypeOf each ask one question;
// WalkSample asks a whole series of the package from SampleEntries, which Interleaved cuts up and
// shuffles. A request or look-up reads the package as far as it needs, so the order of entries
// decides what is known when a question is put. The two epilogs come last, as they report what is
// still wrong with the discard list and the content types.
constexpr char kThumbnail[] = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail";

// The caller's rules follow three defaults, so a rule for the extension png meets one already
// given as PNG. The odd case of 'image/PNG' is deliberate material too: look-ups answer
// "image/png".
ZipEntry Types(const std::string& rules = "") {
  return {"[Content_Types].xml",
          "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
          "<Default Extension='rels' ContentType='application/vnd.openxmlformats-package.relationships+xml'/>"
          "<Default Extension='discard' ContentType='application/vnd.ms-package.xps-discard-control+xml'/>"
          "<Default Extension='PNG' ContentType='image/PNG'/>" +
              rules + "</Types>"};
}

// Each pair is a sentinel page and the target to drop. Both go into single-quoted attributes
// unescaped, so they must hold no quote, ampersand or angle bracket.
ZipEntry Discards(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string xml = "<DiscardControl xmlns='http://schemas.microsoft.com/xps/2005/06/discard-control'>";
  for (const auto& [page, target] : pairs) xml += "<Discard SentinelPage='" + page + "' Target='" + target + "'/>";
  return {"meta/list.discard", xml + "</DiscardControl>"};
}

const ZipEntry kRootWithDiscards = {"_rels/.rels", RelationshipsXml({{"discard-control", "/meta/list.discard"}})};

// Any order of the parts, each split into pieces that keep their own order.
Entries Interleaved(const Entries& entries, unsigned seed) {
  // This generator treats a seed of 0 as 1, so without the addition seeds 0 and 1 would give the
  // same order.
  std::minstd_rand random(seed + 1);
  std::vector<Entries> queues;
  for (const ZipEntry& entry : entries) {
    // Draws of 0 to 3 leave the entry whole or cut it into 1, 4 or 9 pieces. One piece is not the
    // same as whole, since it still goes through SplitIntoPieces.
    const size_t pieces = random() % 4;
    queues.push_back(pieces == 0 ? Entries{entry} : SplitIntoPieces(entry, pieces * pieces));
  }
  Entries all;
  while (!queues.empty()) {
    // Taking from the front of a random queue mixes the parts but keeps the pieces of each in
    // sequence.
    const auto queue = queues.begin() + random() % queues.size();
    all.push_back(queue->front());
    queue->erase(queue->begin());
    // An empty queue must go at once: the next draw could pick it and call front on nothing, and
    // the loop ends when no queue is left.
    if (queue->empty()) queues.erase(queue);
  }
  return all;
}

// The target of a part's relationship; "" names the root.
XPSErrorCode Follow(XPSJob& job, std::string_view source, Type type, std::string& target) {
  // Stays null for the root, and otherwise holds the source part while its set is in use.
  Ref<XPSInputPart> part;
  if (!source.empty()) RETURN_IF_FAILED(job.inputDir->Request(source, part));
  XPSRelationshipSet* set = nullptr;
  RETURN_IF_FAILED(XPSRelationshipsStart(job, part.get(), set));
  XPSText text;
  // With kYes the search may read further into the package before it answers. On failure the
  // function returns here and leaves target as the caller had it.
  RETURN_IF_FAILED(XPSRelationshipFind(*set, type, XPSPull::kYes, text));
  target = text.view();
  return kOk;
}

// Every failure gives "none", not just a missing rule, so a test that cares about the reason must
// call the look-up itself.
std::string TypeOf(XPSJob& job, std::string_view name) {
  XPSContentTypeEntry entry;
  return Failed(XPSContentTypeLookup(job, name, entry)) ? "none" : entry.name;
}

// The font is added after the second page and so belongs to that page, which is also the sentinel
// for dropping it. WalkSample never reports the sentinel as reached, so the entry is read but not
// acted on.
Entries SampleEntries() {
  XpsBuilder xps;
  xps.AddPage("").SetPageTicket("").AddPage("").SetJobTicket("");
  xps.AddResource("/font.ttf", "application/vnd.ms-opentype", "font");
  xps.AddPart("/thumb.png", "image/png", "picture").AddRootRelationship({kThumbnail, "thumb.png"});
  const ZipEntry discards = Discards({{"/Documents/1/Pages/2.fpage", "/font.ttf"}});
  xps.AddPart("/" + discards.name, "application/vnd.ms-package.xps-discard-control+xml", discards.data);
  return xps.AddRootRelationship({"discard-control", discards.name}).Entries();
}

// Returns the first failure, so that a test can tell lack of memory from a wrong answer. A wrong
// ticket name is recorded as a test failure without ending the walk.
XPSErrorCode WalkSample(XPSJob& job) {
  std::string sequence;
  std::string ticket;
  RETURN_IF_FAILED(Follow(job, "", Type::kFixedRepresentation, sequence));
  RETURN_IF_FAILED(XPSContentTypeCheck(job, sequence, XPSContentType::kFixedDocumentSequence));
  RETURN_IF_FAILED(Follow(job, sequence, Type::kPrintTicket, ticket));
  EXPECT_EQ(ticket, "FixedDocumentSequence.fdseq.ticket");
  RETURN_IF_FAILED(Follow(job, "Documents/1/Pages/1.fpage", Type::kPrintTicket, ticket));
  RETURN_IF_FAILED(XPSContentTypeCheck(job, ticket, XPSContentType::kPrintTicket));

  Ref<XPSInputPart> page;
  XPSRelationshipSet* set = nullptr;
  RETURN_IF_FAILED(job.inputDir->Request("Documents/1/Pages/2.fpage", page));
  RETURN_IF_FAILED(XPSRelationshipsStart(job, page.get(), set));
  // The capitals check that resources are matched without regard to case.
  RETURN_IF_FAILED(XPSRelationshipFind(*set, Type::kRequiredResource, "FONT.ttf"));
  const XPSErrorCode absent = XPSRelationshipFind(*set, Type::kRestrictedFont, "font.ttf");
  // Here kNotFound is the right answer. Other failures, such as lack of memory, are passed on as
  // they are, and finding the font becomes kInternalError, since returning kOk would hide the
  // mistake.
  if (absent != kNotFound) return Failed(absent) ? absent : kInternalError;
  RETURN_IF_FAILED(XPSDiscardEpilog(job));
  return XPSContentTypeEpilog(job);
}

// The thumbnail and the discard part make handlers pull, so pieces also arrive while their parser is running.
TEST(Opc, AnyInterleavingGivesTheSameAnswers) {
  for (unsigned seed = 0; seed < 500; ++seed) {
    SCOPED_TRACE(seed);
    TestPool pool;
    TestPackage package(pool, MakeZip(Interleaved(SampleEntries(), seed), {.deflate = false}));
    ASSERT_EQ(WalkSample(package.job), kOk) << package.log.text();
    // No order may cause so much as a warning, even when the answers are right.
    ASSERT_EQ(package.log.text(), "");
  }
}

TEST(Opc, LackOfMemoryNeverLooksLikeAnAbsence) {
  for (unsigned seed = 0; seed < 3; ++seed) {
    const std::string zip = MakeZip(Interleaved(SampleEntries(), seed));
    ForEachAllocationFailure([&](TestPool& pool) {
      TestPackage package(pool, zip);
      // If the package itself could not be set up, there is no job to question.
      if (Failed(package.status)) return;
      // A kNotFound from the walk would mean that a part or rule lost to a failed allocation had
      // been taken for one that was never there.
      EXPECT_THAT(WalkSample(package.job), testing::AnyOf(kOk, kOutOfMemory)) << pool.lastRefusal();
      // Once memory is back, the job may recover or go on reporting the loss, but it still must
      // not answer that the page has no ticket.
      pool.StopFailing();
      std::string ticket;
      EXPECT_THAT(Follow(package.job, "Documents/1/Pages/1.fpage", Type::kPrintTicket, ticket),
                  testing::AnyOf(kOk, kOutOfMemory));
    });
  }
}

TEST(Opc, ADuplicatePartFailsTheRequestThatReadsIt) {
  TestPool pool;
  TestPackage package(pool, MakeZip({{"name", "first"}, {"NAME", "second"}, {"later", ""}}));
  Ref<XPSInputPart> part;
  // "later" lies behind both namesakes, so the request has to read past the second one and meets
  // the conflict, although its own part is sound.
  EXPECT_EQ(package.directory->Request("later", part), kBadContainer);
  EXPECT_THAT(package.log.text(), HasSubstr("Found duplicate part name \"NAME\" and \"name\""));
  // Five bytes are "first"; "second" would have six. The earlier part keeps the name.
  EXPECT_EQ(package.directory->Find("Name")->Size(), 5u);
  EXPECT_EQ(XPSOpc(package.job).Start(), kLimitExceeded);
}

TEST(ContentTypes, OverrideWinsOverDefault) {
  TestPool pool;
  // The rules come after a.png, and the override is written with a slash and a capital, yet must
  // match "b.PNG". The name "apng" ends in the letters of an extension but has no dot, so no
  // default applies.
  TestPackage package(pool, MakeZip({{"a.png", ""}, Types("<Override PartName='/B.png' ContentType='x/custom'/>")}));
  EXPECT_EQ(TypeOf(package.job, "images/a.png"), "image/png");
  EXPECT_EQ(TypeOf(package.job, "b.PNG"), "x/custom");
  EXPECT_EQ(TypeOf(package.job, "apng"), "none");
  EXPECT_EQ(XPSContentTypeCheck(package.job, "b.png", XPSContentType::kPng), kBadContainer);
  EXPECT_EQ(XPSContentTypeCheck(package.job, "png", XPSContentType::kPng), kBadContainer);
  EXPECT_THAT(package.log.text(), HasSubstr(R"(for part "b.png" is "x/custom" expecting  "image/png")"));
  EXPECT_THAT(package.log.text(), HasSubstr(R"(Unspecified content type for part "png", expecting "image/png")"));
}

TEST(ContentTypes, ACheckWaitsForALateOverrideAndAStrayPieceEndsTheReading) {
  const std::string xml = Types("<Override PartName='/a.png' ContentType='image/tiff'/>").data;
  // The first half holds the defaults and the second the override, so after the first half a.png
  // still looks like image/png.
  const size_t cut = xml.find("<Override");
  for (const bool inOrder : {true, false}) {
    TestPool pool;
    TestPackage package(
        pool,
        MakeZip({{"[Content_Types].xml/[0].piece", xml.substr(0, cut)},
                 {inOrder ? "[Content_Types].xml/[1].last.piece" : "[Content_Types].xml/[0].piece", xml.substr(cut)}}));
    // In order, the check must not settle for the default and so finds image/tiff. With a second
    // piece 0 the override is never taken in, and the default makes the check fail.
    EXPECT_EQ(XPSContentTypeCheck(package.job, "a.png", XPSContentType::kTiff), inOrder ? kOk : kBadContainer);
    // What was read before the stray piece stays in force in both runs.
    EXPECT_EQ(TypeOf(package.job, "b.png"), "image/png");
    // The message must be missing exactly when the pieces were in order.
    EXPECT_EQ(package.log.text().find("out of order contentType control piece 0 expected 1") == std::string::npos,
              inOrder);
  }
}

TEST(ContentTypes, BadEntriesFailThePull) {
  // The first case clashes because PNG and png are one extension. In the last two, the first of
  // two pieces is followed by a whole part or by nothing.
  const struct {
    Entries entries;
    XPSErrorCode status;
    const char* message;
  } cases[] = {
      {{Types("<Default Extension='png' ContentType='a/b'/>")},
       kInvalidValue,
       "Duplicate ContentType entry for \"png\""},
      {{Types("<Default Extension='t' ContentType='text; a=b'/>")}, kInvalidValue, "Invalid ContentType type"},
      {{Types("<Override/>")}, kInvalidAttribute, "Required Override attribute PartName missing"},
      {{SplitIntoPieces(Types(), 2)[0], Types()}, kBadContainer, "Expected contentType control piece 1, received"},
      {{SplitIntoPieces(Types(), 2)[0]}, kNotFound, "Error looking for final content type piece"},
  };
  for (const auto& test : cases) {
    TestPool pool;
    TestPackage package(pool, MakeZip(test.entries));
    // Nothing has been asked before this, so the epilog itself has to read the rules and find the
    // fault.
    EXPECT_EQ(XPSContentTypeEpilog(package.job), test.status);
    EXPECT_THAT(package.log.text(), HasSubstr(test.message));
  }
}

TEST(Relationships, GiveTheSameAnswerWhereverTheyLieAndHoweverOftenAsked) {
  // Resolved against a/b/page this gives a/t.xml, the name expected below.
  const XpsRelationship ticket = {"printticket", "../t.xml"};
  // The first `from` replaced.
  const auto replacing = [](std::string xml, std::string_view from, const char* to) {
    // The text looked for must occur, or replace throws. In the cases below the place matters:
    // changing R1 to r0 spoils the second relationship, so the ticket is lost when it stands
    // second and found when it stands first.
    return xml.replace(xml.find(from), from.size(), to);
  };
  const struct {
    std::string xml;
    XPSErrorCode status;
    const char* message;
  } cases[] = {
      {RelationshipsXml(
           {{"required-resource", "a"}, {"required-resource", "a"}, {"urn:x", "a"}, {"urn:x", "b"}, ticket}),
       kOk, ""},
      {RelationshipsXml({{"discard-control", "d"}, ticket}), kOk, "Ignoring relationship of type"},
      {RelationshipsXml({}), kNotFound, ""},
      // A relationship that cannot be filed costs only itself, but a look-up of its type answers its fault.
      {RelationshipsXml({ticket, ticket}), kBadContainer, "Duplicate relationship of type"},
      {replacing(RelationshipsXml({{"urn:x", "a"}, ticket}), "R1", "r0"), kInvalidAttribute,
       "Duplicate Id value \"r0\""},
      {RelationshipsXml({ticket, {"fixedrepresentation", "s"}}), kOk, "is only valid in part \"_rels/.rels\""},
      {RelationshipsXml({{kThumbnail, "t.rels"}, ticket}), kOk, "Thumbnail part \"a/b/t.rels\" of invalid type"},
      {RelationshipsXml({{kThumbnail, "untyped"}, ticket}), kOk, "(0:Warning): Failed to look up content type"},
      {replacing(RelationshipsXml({ticket, {"urn:x", "a"}}), "R1", "r0"), kOk, "Duplicate Id value \"r0\""},
      {replacing(RelationshipsXml({{"urn:x", "a"}, ticket, {"urn:x", "b"}}), "R0", "0a"), kOk,
       "Invalid xml::id value \"0a\""},
      {replacing(RelationshipsXml({{"urn:x", "a"}, ticket}), "Target", "Oops"), kOk,
       "Attribute \"Oops\" not valid for element \"Relationship\""},
      {replacing(RelationshipsXml({{"urn:x", "a"}, ticket}), "Target=\"a\"", ""), kOk,
       "missing required Target attribute"},
      {replacing(RelationshipsXml({{"urn:x", "a"}, ticket}), "Target=\"../t.xml\"", ""), kInvalidAttribute,
       "missing required Target attribute"},
      {RelationshipsXml({ticket}).substr(0, 120), kXmlStructure, "Flushing relationships XML stream returned error"},
  };
  for (const auto& test : cases) {
    for (const bool sourceFirst : {true, false}) {
      SCOPED_TRACE(test.xml);
      Entries entries = {Types(), {"a/b/page", ""}, {"a/b/_rels/PAGE.rels", test.xml}};
      // Now the relationships come before the part they belong to and must be kept until it
      // arrives.
      if (!sourceFirst) std::swap(entries[1], entries[2]);
      TestPool pool;
      TestPackage package(pool, MakeZip(entries));
      std::string target;
      // The second round asks a set that has already been read, or has already failed, and must
      // get the same status.
      for (int round = 0; round < 2; ++round)
        EXPECT_EQ(Follow(package.job, "a/b/page", Type::kPrintTicket, target), test.status);
      // Follow writes nothing on failure, so the string is still empty after both rounds.
      EXPECT_EQ(target, Failed(test.status) ? "" : "a/t.xml");
      EXPECT_THAT(package.log.text(), HasSubstr(test.message));
    }
  }
}

TEST(Relationships, AFiledPartWithAGapWaitsForTheMissingPiece) {
  const Entries pieces = SplitIntoPieces({"_rels/page.rels", RelationshipsXml({{"printticket", "t"}})}, 4);
  TestPool pool;
  // When the page is requested, pieces 0 and 2 have come. The search must read on past piece 3 to
  // piece 1, which closes the gap.
  TestPackage package(pool, MakeZip({Types(), pieces[0], pieces[2], {"page", ""}, pieces[3], pieces[1]}));
  std::string target;
  EXPECT_EQ(Follow(package.job, "page", Type::kPrintTicket, target), kOk) << package.log.text();
}

TEST(Relationships, AnIncompleteSetGoesWithoutPulling) {
  const Entries pieces = SplitIntoPieces({"_rels/page.rels", RelationshipsXml({{"printticket", "t"}})}, 2);
  TestPool pool;
  TestPackage package(pool, MakeZip({Types(), pieces[0], {"page", ""}, {"later", ""}, pieces[1]}));
  {
    Ref<XPSInputPart> page;
    XPSRelationshipSet* set = nullptr;
    ASSERT_EQ(package.directory->Request("page", page), kOk);
    ASSERT_EQ(XPSRelationshipsStart(package.job, page.get(), set), kOk);
    XPSText target;
    // The ticket may be in the piece still to come, but without pulling the answer rests on what
    // has been read.
    EXPECT_EQ(XPSRelationshipFind(*set, Type::kPrintTicket, XPSPull::kNo, target), kNotFound);
  }
  // The page's set goes with it, and the log names piece 1 as the one still due. That "later" is
  // unknown shows that neither step read on.
  EXPECT_EQ(package.directory->Discard("page"), kOk);
  EXPECT_FALSE(package.directory->Find("later"));
  EXPECT_THAT(package.log.text(), HasSubstr("remaining relationship pieces of \"_rels/page.rels\" piece 1"));
  Ref<XPSInputPart> absent;
  // This reads to the end and past the orphaned piece 1, which must not turn a plain absence into
  // an error.
  EXPECT_EQ(package.directory->Request("absent", absent), kNotFound);
}

TEST(DiscardControl, DropsTargetsOnceTheirSentinelIsReached) {
  // Slashes and case differ between the list and the entries on purpose; the first two lines share
  // the sentinel p1.
  const ZipEntry list = Discards({{"/P1", "/EARLY"}, {"p1", "late"}, {"/p2", "/kept"}});
  for (const bool listFirst : {true, false}) {
    Entries entries = {Types(), list, kRootWithDiscards, {"early", ""}, {"kept", ""}, {"p1", ""}, {"late", ""}};
    // The list then arrives before the relationship that says what it is.
    if (!listFirst) std::swap(entries[1], entries[2]);
    TestPool pool;
    TestPackage package(pool, MakeZip(entries));
    std::string target;
    Ref<XPSInputPart> part;
    ASSERT_EQ(Follow(package.job, "", Type::kDiscardControl, target), kOk);
    ASSERT_EQ(package.directory->Request("p1", part), kOk);
    // Knowing the list is not enough: the target stays until its sentinel is reported.
    EXPECT_TRUE(package.directory->Find("early"));

    XPSDiscardSentinelReached(package.job, "p1");
    EXPECT_FALSE(package.directory->Find("early"));
    // This part had not been read when the sentinel was reached, so it is dropped as it arrives.
    EXPECT_EQ(package.directory->Request("late", part), kNotFound);
    // Its sentinel, p2, is never reported.
    EXPECT_TRUE(package.directory->Find("kept"));
    EXPECT_EQ(XPSDiscardEpilog(package.job), kOk);
  }
}

TEST(DiscardControl, ALateEntryActsAtOnceAndABadOneFails) {
  for (const std::string target : {"early", "meta/LIST.discard"}) {
    TestPool pool;
    // The list is the last entry, so the sentinel is reported before the list is read, and the
    // epilog brings it in.
    TestPackage package(pool, MakeZip({Types(), kRootWithDiscards, {"early", ""}, Discards({{"p1", target}})}));
    std::string name;
    ASSERT_EQ(Follow(package.job, "", Type::kDiscardControl, name), kOk);
    XPSDiscardSentinelReached(package.job, "p1");
    EXPECT_EQ(XPSDiscardEpilog(package.job), target == "early" ? kOk : kBadContainer);
    // A list that names itself as a target fails, and the part "early" is left in place.
    EXPECT_EQ(!package.directory->Find("early"), target == "early");
  }
}

// Discarding only saves memory, so a list that is not what it claims to be fails nothing that happens to read it. Its
// type is told only after all its pieces have come.
TEST(DiscardControl, ALatePartOfTheWrongTypeIsReportedOnceAndIgnored) {
  const Entries list = SplitIntoPieces(Discards({{"p1", "early"}}), 3);
  const Entries types = SplitIntoPieces({"[Content_Types].xml",
                                         "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>"
                                         "<Override PartName='/meta/list.discard' ContentType='text/xml'/></Types>"},
                                        2);
  TestPool pool;
  // The override that gives the list its wrong type is in types[1], behind the list's last piece,
  // so the mismatch shows up while p1 is being requested.
  TestPackage package(
      pool, MakeZip({kRootWithDiscards, types[0], list[0], list[1], list[2], types[1], {"early", ""}, {"p1", ""}}));
  std::string name;
  ASSERT_EQ(Follow(package.job, "", Type::kDiscardControl, name), kOk);
  Ref<XPSInputPart> part;
  EXPECT_EQ(package.directory->Request("p1", part), kOk);
  XPSDiscardSentinelReached(package.job, "p1");
  // The sentinel was reached, but the entries of a list of the wrong type are not obeyed.
  EXPECT_TRUE(package.directory->Find("early"));
  EXPECT_EQ(XPSDiscardEpilog(package.job), kOk);
  const std::string& log = package.log.text();
  const std::string_view report = "Content type mismatch for part \"meta/list.discard\"";
  EXPECT_NE(log.find(report), std::string::npos) << log;
  // A second search from just past the first hit must fail: neither the sentinel nor the epilog
  // repeats the report.
  EXPECT_EQ(log.find(report, log.find(report) + 1), std::string::npos) << log;
}

}  // namespace
}  // namespace inkcount
