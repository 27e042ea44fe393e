// The tickets of the job, of each document and of each page, found as a reader of the package finds them: through
// relationships and content types, in parts that come in any order, in pieces, and in every form of ZIP entry.
#include <gmock/gmock.h>

#include <random>

#include "tests/support/test_job.h"
#include "tests/support/xps_builder.h"
#include "xpsrip/xps/core/host.h"
#include "xpsrip/xps/opc/opc.h"
#include "xpsrip/xps/ticket/ticket.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using Entries = std::vector<ZipEntry>;

constexpr char kMc[] = "xmlns:mc='http://schemas.openxmlformats.org/markup-compatibility/2006'";
constexpr char kLater[] = "xmlns:v='urn:later' mc:Ignorable='v'";

// Walk::Level points this at its own list just before it parses a part. The element classes below
// hold no link to the walk, so this is how the sources they find reach the level being read.
std::vector<std::string>* sources = nullptr;

// What the documents of a sequence and the pages of a document are.
template <XPSElementId Id>
class SourceElement : public XPSElementOf<Id> {
  // Runs as the element ends and hands the status on unchanged. Only references that markup
  // compatibility selects may arrive here: the /Documents/9/x that Sample puts into a Choice must
  // not be walked.
  XPSErrorCode End(XPSParser&, XPSErrorCode status) override {
    if (!Failed(status)) sources->push_back(this->attributes.source.c_str());
    return status;
  }
};

constexpr XPSMarkupBindings kSources =
    XPSMarkupBindings()
        .Bind<SourceElement<XPSElementId::kDocumentReference>, SourceElement<XPSElementId::kPageContent>>();

// A job over a package that the host hands out in blocks of the given size.
struct Walk : XPSHost {
  // job is handed log and severityTable and points to the directory, the settings and the Walk
  // itself, so a Walk must stay where it was built. The order of the members matters too: stream
  // is declared before directory and so outlives it, and opc is built after the job it is given.
  Walk(PMPool& pool, std::string zip, size_t blockSize)
      : job(pool, log, severityTable), stream(std::move(zip), blockSize) {
    directory = XPSInputDirectoryCreate(pool, Ref<XPSHostStream>(&stream), log);
    job.inputDir = directory.get();
    job.host = this;
    job.ticket = &settings;
  }
  virtual ~Walk() = default;

  // The single copy shows up in kSeen where no ticket sets another number. The resolution of 600
  // does not, because the job ticket replaces it with 300.
  XPSErrorCode OnQueryJobSettings(XPSTicketSettings& defaults) override {
    defaults = {};
    defaults.job.document.page.copies = 1;
    defaults.job.document.page.resolutionX = 600;
    return kOk;
  }

  // Reads the part, merges its ticket and hands out the sources that it lists.
  XPSErrorCode Level(XPSTicketLevel level, const std::string& name, XPSContentType type, XPSElementId root,
                     std::vector<std::string>& listed) {
    Ref<XPSInputPart> part;
    RETURN_IF_FAILED(job.inputDir->Request(name, part));
    RETURN_IF_FAILED(XPSContentTypeCheck(job, name, type));
    XPSRelationshipSet* relationships = nullptr;
    RETURN_IF_FAILED(XPSRelationshipsStart(job, part.get(), relationships));
    // The level is started even when the part turns out to have no ticket, so that its settings
    // come from the level above and not from the part of the same level that was read before.
    RETURN_IF_FAILED(XPSPrintTicketSetLevel(job, level));
    XPSText ticket;
    const XPSErrorCode found =
        XPSRelationshipFind(*relationships, XPSRelationshipType::kPrintTicket, XPSPull::kYes, ticket);
    // Only kNotFound means that the part has no ticket. Any other failure has to end the walk, or
    // a lookup that ran out of memory would pass for a missing ticket and the page would get the
    // wrong settings.
    if (found != kNotFound) {
      RETURN_IF_FAILED(found);
      Ref<XPSInputPart> ticketPart;
      RETURN_IF_FAILED(job.inputDir->Request(ticket, ticketPart));
      RETURN_IF_FAILED(XPSContentTypeCheck(job, ticket, XPSContentType::kPrintTicket));
      RETURN_IF_FAILED(XPSParsePrintTicket(job, *ticketPart));
    }
    // Comes after the page's own ticket is read. In Sample the sentinel is the last page, and the
    // ticket it discards belongs to page 2 of the first document, which has been used by then.
    if (level == XPSTicketLevel::kPage) XPSDiscardSentinelReached(job, name);
    sources = &listed;
    Ref<XPSResource> nothing;
    RETURN_IF_FAILED(XPSParse(*part, job, root, kSources, relationships, nothing));
    return XPSPrintTicketFinish(job, level);
  }

  // A line for each page: its name, and what its settings say.
  XPSErrorCode Run() {
    if (!directory) return kOutOfMemory;
    RETURN_IF_FAILED(opc.Start());
    std::vector<std::string> documents;
    std::vector<std::string> pages;
    XPSRelationshipSet* root = nullptr;
    RETURN_IF_FAILED(XPSRelationshipsStart(job, nullptr, root));
    XPSText sequence;
    RETURN_IF_FAILED(XPSRelationshipFind(*root, XPSRelationshipType::kFixedRepresentation, XPSPull::kYes, sequence));
    RETURN_IF_FAILED(Level(XPSTicketLevel::kJob, sequence.c_str(), XPSContentType::kFixedDocumentSequence,
                           XPSElementId::kFixedDocumentSequence, documents));
    for (const std::string& document : documents) {
      RETURN_IF_FAILED(Level(XPSTicketLevel::kDocument, document, XPSContentType::kFixedDocument,
                             XPSElementId::kFixedDocument, pages));
      // Takes the list and leaves pages empty, since the next document appends to the same vector;
      // otherwise the pages of the first document would be walked again with the second.
      for (const std::string& page : std::exchange(pages, {})) {
        std::vector<std::string> none;
        RETURN_IF_FAILED(
            Level(XPSTicketLevel::kPage, page, XPSContentType::kFixedPage, XPSElementId::kFixedPage, none));
        const XPSTicketPage& of = settings.page;
        seen += page + ": " + std::to_string(ToNumber(of.outputColor)) + " " +
                std::to_string(ToNumber(of.orientation)) + " " + std::to_string(of.copies) + " " +
                std::to_string(of.resolutionX) + " " + std::to_string(ToNumber(of.media.id)) + "\n";
      }
    }
    RETURN_IF_FAILED(XPSDiscardEpilog(job));
    return XPSContentTypeEpilog(job);
  }

  TestLog log;
  XPSSeverityTable severityTable;
  XPSJob job;
  MemoryHostStream stream;
  Ref<XPSInputDirectory> directory;
  XPSOpc opc{job};
  XPSTicketSettings settings;
  std::string seen;
};

// Two documents, the first chosen by markup compatibility, with tickets at every level and a discard list.
Entries Sample() {
  XpsBuilder xps;
  xps.SetJobTicket(TicketFeature("PageOutputColor", "Grayscale") + TicketMediaSize("ISOA4", 210000, 297000) +
                   TicketFeature("PageResolution", "X", TicketProperty("ResolutionX", 300)));
  xps.AddPage("<v:Note/><Path v:Mark='1'/>", 96, 96, kLater);
  xps.AddPage(
      "<mc:AlternateContent><mc:Choice Requires='v'><v:Path/></mc:Choice><mc:Fallback><Path/></mc:Fallback>"
      "</mc:AlternateContent>",
      96, 96, "xmlns:v='urn:later'");
  xps.SetPageTicket(TicketParameter("PageCopies", "3") + TicketMediaSize("NorthAmericaLetter", 215900, 279400));
  xps.SetDocumentTicket("<mc:AlternateContent " + std::string(kMc) + "><mc:Choice Requires='psk'>" +
                        TicketFeature("PageOrientation", "Landscape") + "</mc:Choice><mc:Fallback>" +
                        TicketFeature("PageOrientation", "Portrait") + "</mc:Fallback></mc:AlternateContent>" +
                        "<psf:Feature name='psk:PageResolution' " + kMc + " " + kLater +
                        " v:Rank='2'><psf:Option v:Rank='1'>" + TicketProperty("ResolutionX", 1200) +
                        "</psf:Option></psf:Feature>");
  xps.AddDocument().AddPage("", 96, 96).SetPageTicket(TicketFeature("PageOrientation", "ReversePortrait"));
  xps.AddPart("/Discards.xml", "application/vnd.ms-package.xps-discard-control+xml",
              "<DiscardControl xmlns='http://schemas.microsoft.com/xps/2005/06/discard-control'>"
              "<Discard SentinelPage='/Documents/2/Pages/1.fpage' Target='/Documents/1/Pages/2.fpage.ticket'/>"
              "</DiscardControl>");
  xps.AddRootRelationship({"discard-control", "/Discards.xml"});
  Entries entries = xps.Entries();

  // The sequence reaches the first document through a Fallback, the document its pages through a wrapper.
  for (ZipEntry& entry : entries) {
    const auto replace = [&](const std::string& from, const std::string& to) {
      // Replaces the first match, which has to exist: given npos as the position,
      // std::string::replace throws. The text searched for must therefore match what XpsBuilder
      // writes to the letter.
      entry.data.replace(entry.data.find(from), from.size(), to);
    };
    if (entry.name == "FixedDocumentSequence.fdseq") {
      replace("<DocumentReference Source=\"/Documents/1/FixedDocument.fdoc\"/>",
              std::string("<mc:AlternateContent ") + kMc +
                  " xmlns:v='urn:later'><mc:Choice Requires='v'><DocumentReference Source='/Documents/9/x'/>"
                  "</mc:Choice><mc:Fallback><DocumentReference Source='Documents/1/FixedDocument.fdoc'/>"
                  "</mc:Fallback></mc:AlternateContent>");
    } else if (entry.name == "Documents/1/FixedDocument.fdoc") {
      replace(">", std::string(" ") + kMc + " " + kLater + " mc:ProcessContent='v:Group'><v:Group v:Id='1'>");
      replace("</FixedDocument>", "</v:Group></FixedDocument>");
    }
  }
  return entries;
}

// After the name come colour, orientation, copies, resolution and media. Grayscale, 63, reaches
// all three pages from the job. The 1200 belongs to the first document, so the page of the second
// shows the job's 300. Media is 0 on two pages although the job names ISOA4, because media is not
// inherited; page 2 has 26 from its own ticket.
constexpr char kSeen[] =
    "Documents/1/Pages/1.fpage: 63 67 1 1200 0\n"
    "Documents/1/Pages/2.fpage: 63 67 3 1200 26\n"
    "Documents/2/Pages/1.fpage: 63 100 1 300 0\n";

// Any order of the parts, each split into pieces that keep their own order.
Entries Interleaved(const Entries& entries, std::minstd_rand& random) {
  std::vector<Entries> queues;
  for (const ZipEntry& entry : entries) {
    const size_t pieces = random() % 3;
    queues.push_back(pieces == 0 ? Entries{entry} : SplitIntoPieces(entry, 2 * pieces));
  }
  Entries all;
  while (!queues.empty()) {
    // Taking the front of a random queue mixes the parts but keeps the pieces of each in order.
    // Emptied queues are removed, so the chosen one has something in it.
    const auto queue = queues.begin() + random() % queues.size();
    all.push_back(queue->front());
    queue->erase(queue->begin());
    if (queue->empty()) queues.erase(queue);
  }
  return all;
}

// Keeps the log lines that do not open with "(0:". Relies on each line, the last included, ending
// in a newline.
std::string Failures(const std::string& log) {
  std::string failures;
  for (size_t line = 0; line < log.size(); line = log.find('\n', line) + 1) {
    if (!log.substr(line).starts_with("(0:")) failures += log.substr(line, log.find('\n', line) - line + 1);
  }
  return failures;
}

TEST(PackageLevels, EveryArrangementGivesEachPageItsSettings) {
  constexpr ZipOptions kForms[] = {{false, ZipSizes::kInHeader},        {true, ZipSizes::kInHeader},
                                   {false, ZipSizes::kDescriptor},      {true, ZipSizes::kDescriptor},
                                   {false, ZipSizes::kZip64Descriptor}, {true, ZipSizes::kZip64Descriptor},
                                   {true, ZipSizes::kInHeader, true},   {true, ZipSizes::kZip64Descriptor, true}};
  const Entries sample = Sample();
  for (unsigned seed = 0; seed < 120; ++seed) {
    SCOPED_TRACE(seed);
    // The engine turns a seed of 0 into 1, so without the + 1 the first two seeds would give the
    // same sequence.
    std::minstd_rand random(seed + 1);
    const Entries entries = seed == 0 ? sample : Interleaved(sample, random);
    TestPool pool;
    // With 120 seeds each of the eight forms gets 15 runs. The block size lies between 1 and 200,
    // so it is not 0.
    Walk walk(pool, MakeZip(entries, kForms[seed % std::size(kForms)]), 1 + random() % 200);
    ASSERT_EQ(walk.Run(), kOk) << walk.log.text();
    EXPECT_EQ(walk.seen, kSeen);
    EXPECT_EQ(Failures(walk.log.text()), "");
    EXPECT_THAT(walk.log.text(), testing::HasSubstr("Ignoring Attribute \"Rank\" with ignorable namespace"));
    EXPECT_FALSE(walk.directory->Find("Documents/1/Pages/2.fpage.ticket"));
  }
}

TEST(PackageLevels, LackOfMemoryNeverPassesForAnAbsentTicket) {
  std::minstd_rand random(7);
  const std::string zip = MakeZip(Interleaved(Sample(), random), {true, ZipSizes::kZip64Descriptor, true});
  const auto check = [&](TestPool& pool) {
    Walk walk(pool, zip, 64);
    // Only a discard may be dropped for want of memory.
    const XPSErrorCode status = walk.Run();
    EXPECT_THAT(status, testing::AnyOf(kOk, kOutOfMemory)) << pool.lastRefusal() << "\n" << walk.log.text();
    // A run that reports success must show the full settings. If a refused allocation had made a
    // ticket look absent, the copies or the resolution would differ here.
    if (status == kOk) {
      EXPECT_EQ(walk.seen, kSeen) << pool.lastRefusal();
    }
  };
  ForEachAllocationFailure(check);
  // One refusal, after which there is memory again.
  for (uint64_t n = 0;; ++n) {
    SCOPED_TRACE("refusing allocation " + std::to_string(n));
    TestPool pool;
    pool.FailRequest(n);
    check(pool);
    // Without a refusal the walk made no more than n requests, so each of them has been refused in
    // an earlier round and the loop is done.
    if (!pool.refusedAny() || testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace inkcount
