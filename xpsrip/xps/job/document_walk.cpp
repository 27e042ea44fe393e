/*
 * Takes a package from its sequence through documents to pages, and makes the copies that the
 * tickets ask for. Each level is opened (part, content type, relationships, ticket), parsed as
 * often as needed and closed, which discards the part after its last use. The element handlers
 * call back into the walk for the next level down, so the three copy counters are live together
 * and tell whether a part will be needed again. On demand, the parse of the sequence merely lists
 * the pages with their document's settings, and RenderListedPage interprets them one at a time.
 */
#include "xpsrip/xps/job/document_walk.h"

#include <algorithm>

#include "xpsrip/xps/core/host.h"
#include "xpsrip/xps/job/document_elements.h"
#include "xpsrip/xps/markup/parser.h"
#include "xpsrip/xps/opc/content_types.h"
#include "xpsrip/xps/opc/discard_control.h"
#include "xpsrip/xps/package/directory.h"
#include "xpsrip/xps/page/interpreter.h"
#include "xpsrip/xps/ticket/ticket.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using enum XPSTicketOption;

uint32_t JobCopies(const XPSTicketSettings& settings) {
  // Collated job copies run the whole sequence again. Uncollated ones are counted in
  // DocumentCopies instead, so that they are not made twice.
  return settings.job.collateAllDocuments == kCollated ? settings.job.copiesAllDocuments : 1;
}

// Collated copies repeat a document, uncollated ones each of its sheets.
uint64_t DocumentCopies(const XPSTicketSettings& settings, XPSTicketOption collate) {
  if (settings.document.collate != collate) return 1;
  const uint64_t ofJob = settings.job.collateAllDocuments == kUncollated ? settings.job.copiesAllDocuments : 1;
  // Two uncollated job copies of a document that wants three make six. The product is 64 bits wide
  // because it can exceed 32.
  return ofJob * settings.document.copiesAllPages;
}

bool RepeatsSheets(const XPSTicketSettings& settings) {
  // Uncollated two-sided copies have to come out sheet by sheet, front and back together, so the
  // walk interprets both sides again for each.
  return settings.duplexActive && DocumentCopies(settings, kUncollated) > 1;
}

uint32_t PageCopies(const XPSTicketSettings& settings) {
  // In all other cases the walk interprets the page once, whatever settings.page.copies says.
  return settings.nUpActive || RepeatsSheets(settings) ? settings.page.copies : 1;
}

// Makes the copies while `left` tells how many are still to come, so that a part is kept until its last use.
template <typename Count, typename MakeCopy>
XPSErrorCode MakeCopies(Count copies, Count& left, MakeCopy makeCopy) {
  for (left = copies; left > 0;) {
    // Lowered before the copy is made: for three copies makeCopy sees 2, 1 and 0, and 0 marks the
    // last use. With no copies at all the result is kOk.
    --left;
    RETURN_IF_FAILED(makeCopy());
  }
  return kOk;
}

// kNotFound also when the package breaks off before it could tell: that is no reason to refuse the pages ahead of the
// damage.
XPSErrorCode FindTicket(XPSRelationshipSet& relationships, XPSPull pull, XPSText& target) {
  const XPSErrorCode status = XPSRelationshipFind(relationships, XPSRelationshipType::kPrintTicket, pull, target);
  if (status == kOk || status == kOutOfMemory) return status;
  // Looks again without pulling more input, so what has already arrived decides the result and the
  // first failure is dropped.
  return XPSRelationshipFind(relationships, XPSRelationshipType::kPrintTicket, XPSPull::kNo, target);
}

}  // namespace

XPSDocumentWalk::XPSDocumentWalk(XPSJob& job) : job_(job), pageSetup_(job), pages_(job.pool), documents_(job.pool) {
  // The element handlers find the walk through the job, so this must be in place before anything
  // is parsed.
  job.documents = this;
  XPSBindDocumentElements(bindings_);
  XPSBindPageContent(bindings_);
}

XPSErrorCode XPSDocumentWalk::XPSInterpretFixedDocumentSequence(const char* partName) {
  Source sequence;
  RETURN_IF_FAILED(OpenLevel(XPSTicketLevel::kJob, partName, XPSContentType::kFixedDocumentSequence, sequence));
  // Allocation failures may surface as some other status further up, so the pool's count is
  // compared before and after.
  const uint64_t failures = job_.pool.failures();
  XPSErrorCode status = MakeCopies(job_.onDemand ? 1 : JobCopies(*job_.ticket), jobCopiesLeft_,
                                   [&] { return XPSReportIfFailed(job_, interpret_job(sequence), "interpret_job"); });
  // Damage costs only what lies beyond it, but running out of memory or work says nothing about the package.
  const bool exhausted = job_.pool.failures() != failures || job_.pool.work().exhausted();
  if (!exhausted) status = job_.severityTable.Lookup(XPSSeverityContext::kSequence, status);
  // CloseLevel is an argument and so runs after a failure too, while the earlier status takes
  // precedence in the result.
  return FirstFailure(status, CloseLevel(XPSTicketLevel::kJob, sequence, PartNeeded::kNoMore));
}

XPSErrorCode XPSDocumentWalk::interpret_job(const Source& sequence) {
  RETURN_IF_FAILED(XPSReportIfFailed(job_, Parse(sequence, XPSElementId::kFixedDocumentSequence), "XPSParse"));
  // Completes the sheet, so that the next copy of the job starts on a front side.
  return FinishSheet(BlankBack::kYes);
}

XPSErrorCode XPSDocumentWalk::XPSInterpretFixedDocument(const char* partName) {
  Source document;
  RETURN_IF_FAILED(OpenLevel(XPSTicketLevel::kDocument, partName, XPSContentType::kFixedDocument, document));
  // Kept after the document's ticket has been merged, so that RenderListedPage can restore these
  // settings for any page of it. TakePageContent relies on this being the last entry.
  if (job_.onDemand && !documents_.Push(job_.ticket->document)) return XPSReportOutOfMemory(job_);
  const uint64_t copies = job_.onDemand ? 1 : DocumentCopies(*job_.ticket, kCollated);
  const XPSErrorCode status = MakeCopies(copies, documentCopiesLeft_, [&] {
    return XPSReportIfFailed(job_, interpret_document(document), "interpret_document");
  });
  // This document's copies are done, so only a further copy of the job can need the part again.
  return FirstFailure(status, CloseLevel(XPSTicketLevel::kDocument, document,
                                         jobCopiesLeft_ > 0 ? PartNeeded::kAgain : PartNeeded::kNoMore));
}

XPSErrorCode XPSDocumentWalk::interpret_document(const Source& document) {
  XPSTicketSettings& settings = *job_.ticket;
  // Starts over for each copy, or the second would number its pages on from the first and miss the
  // page ranges.
  settings.document.pageNumber = 0;
  RETURN_IF_FAILED(XPSReportIfFailed(job_, Parse(document, XPSElementId::kFixedDocument), "XPSParse"));
  ++settings.job.documentsInJob;
  // A one-sided document gets no blank back, but a side that has been begun is printed all the
  // same.
  return FinishSheet(settings.document.duplex != kOneSided ? BlankBack::kYes : BlankBack::kNo);
}

XPSErrorCode XPSDocumentWalk::TakePageContent(const char* partName) {
  if (!job_.onDemand) return XPSInterpretFixedPage(partName);
  // Records the document last pushed and the number of pages before this one: 0 for its first
  // page.
  ListedPage page{PoolString(job_.pool), static_cast<uint32_t>(documents_.size() - 1),
                  job_.ticket->document.pageNumber++};
  return page.partName.Assign(partName) && pages_.Push(std::move(page)) ? kOk : XPSReportOutOfMemory(job_);
}

XPSErrorCode XPSDocumentWalk::RenderListedPage(const XPSPageRequest& request, XPSPageHandle& page) {
  if (ToSize(request.pageIndex) >= pages_.size()) return kNotFound;
  const ListedPage& listed = pages_[request.pageIndex];
  XPSTicketDocument& document = job_.ticket->document;
  // Pages may be asked for in any order, so the settings left by the last one are replaced with
  // those of this page's document. The page number is set to one less than the page's own, because
  // XPSInterpretFixedPage counts it up.
  document = documents_[listed.document];
  document.pageNumber = listed.pagesBefore;
  page = {.pageIndex = request.pageIndex};
  // A page outside the ranges succeeds with a handle that holds nothing but its index.
  if (!document.PageInRanges(listed.pagesBefore + 1)) return kOk;

  pageSetup_.request = request;
  XPSErrorCode status = XPSInterpretFixedPage(listed.partName.c_str());
  if (!Failed(status)) status = pageSetup_.TakePage(page);
  // Also reached when the page was interpreted but could not be taken, so that no half-finished
  // page remains in the setup.
  if (Failed(status)) pageSetup_.AbandonPage();
  return status;
}

XPSErrorCode XPSDocumentWalk::XPSInterpretFixedPage(const char* partName) {
  Source page;
  RETURN_IF_FAILED(OpenLevel(XPSTicketLevel::kPage, partName, XPSContentType::kFixedPage, page));
  XPSTicketSettings& settings = *job_.ticket;
  // Pages outside the ranges are counted too, which keeps the numbers of later ones right. They
  // get 0 copies but still pass through CloseLevel, so their parts can be discarded.
  const bool inRanges = settings.document.PageInRanges(++settings.document.pageNumber);
  const uint32_t copies = !inRanges ? 0 : job_.onDemand ? 1 : PageCopies(settings);
  const XPSErrorCode status = MakeCopies(copies, pageCopiesLeft_, [&] { return InterpretPageCopy(page); });
  const bool repeated = jobCopiesLeft_ > 0 || documentCopiesLeft_ > 0;
  return FirstFailure(status,
                      CloseLevel(XPSTicketLevel::kPage, page, repeated ? PartNeeded::kAgain : PartNeeded::kNoMore));
}

XPSErrorCode XPSDocumentWalk::InterpretPageCopy(const Source& page) {
  const XPSTicketSettings& settings = *job_.ticket;
  if (job_.onDemand || !RepeatsSheets(settings)) return XPSParseFixedPage(page);
  (pageSetup_.backSide() ? backParts_ : frontParts_)[settings.pagesSetUp % kMaxPagesPerSide] = page;
  RETURN_IF_FAILED(XPSParseFixedPage(page));
  // Being back on an empty front side after the parse means that both sides have been printed.
  // With two pages to a side that is after the fourth page, when both part arrays hold two pages.
  const bool sheetIsComplete = !pageSetup_.backSide() && settings.pagesSetUp == 0;
  return sheetIsComplete ? repeat_sidePair() : kOk;
}

XPSErrorCode XPSDocumentWalk::XPSParseFixedPage(const Source& page) {
  // The pages of a sheet that is repeated still need their resources after the next page has been reached.
  const bool lastUse = jobCopiesLeft_ == 0 && documentCopiesLeft_ == 0 && pageCopiesLeft_ == 0;
  if (!job_.onDemand && lastUse && !pageSetup_.backSide() && job_.ticket->pagesSetUp == 0) {
    XPSDiscardSentinelReached(job_, page.part->name());
  }
  // Counts each parse, so a page that is repeated adds one for every copy.
  ++pageSetup_.pagesParsed;
  return Parse(page, XPSElementId::kFixedPage);
}

// Prints the side that has been begun and, if asked, a blank back for a sheet that lacks one.
XPSErrorCode XPSDocumentWalk::FinishSheet(BlankBack blankBack) {
  if (job_.onDemand) return kOk;
  const bool hasPartialSide = job_.ticket->pagesSetUp > 0;
  // Must come before the test for a back side, because printing a front is what leaves the sheet
  // waiting for its back.
  if (hasPartialSide) RETURN_IF_FAILED(XPSReportIfFailed(job_, pageSetup_.XPSPrintPage(), "XPSPrintPage"));
  if (pageSetup_.backSide() && blankBack == BlankBack::kYes) {
    RETURN_IF_FAILED(XPSReportIfFailed(job_, pageSetup_.PrintPadPage(), "XPSPrintPage"));
  }
  // A recorded front means a sheet not yet repeated, as repeat_sidePair clears the record. This
  // catches a last sheet that its pages alone did not complete.
  return frontParts_[0].part && !pageSetup_.backSide() ? repeat_sidePair() : kOk;
}

XPSErrorCode XPSDocumentWalk::repeat_sidePair() {
  // The records are emptied before any copy is made, so that the next sheet starts without
  // leftovers, even if a copy fails.
  const Side front = std::exchange(frontParts_, {}), back = std::exchange(backParts_, {});
  // Starts at 1 because the sheet has been printed once already: three copies mean two rounds
  // here.
  for (uint64_t copy = 1; copy < DocumentCopies(*job_.ticket, kUncollated); ++copy) {
    RETURN_IF_FAILED(XPSReportIfFailed(job_, interpret_side(front), "repeat_sidePair() on first side"));
    // A sheet whose back had no pages gets a blank one, so that the next front does not land on
    // it.
    const XPSErrorCode status = back[0].part ? interpret_side(back) : pageSetup_.PrintPadPage();
    RETURN_IF_FAILED(XPSReportIfFailed(job_, status, "repeat_sidePair() on second side"));
  }
  return kOk;
}

XPSErrorCode XPSDocumentWalk::interpret_side(const Side& side) {
  for (const Source& page : side) {
    // Slots are filled from 0, so the first empty one ends a side that was not full.
    if (!page.part) break;
    // Each page is set up from its own ticket again, not from what the last one left in the settings.
    RETURN_IF_FAILED(MergeTicket(XPSTicketLevel::kPage, *page.relationships));
    RETURN_IF_FAILED(XPSParseFixedPage(page));
  }
  // A full side was printed when its last page ended; this prints one that stayed partial, such as
  // one page where two fit.
  const XPSErrorCode status = job_.ticket->pagesSetUp > 0 ? pageSetup_.XPSPrintPage() : kOk;
  return Failed(status) ? XPSReportError(job_, status, "Error printing partial side from interpret_side()") : kOk;
}

XPSErrorCode XPSDocumentWalk::OpenLevel(XPSTicketLevel level, const char* partName, XPSContentType type,
                                        Source& source) {
  // The order matters: the ticket is found through the relationships, and those are started only
  // for a part that exists and has the expected content type. When a step fails the caller returns
  // at once, without CloseLevel.
  if (const XPSErrorCode status = job_.inputDir->Request(partName, source.part); Failed(status)) {
    return level == XPSTicketLevel::kDocument
               ? XPSReportError(job_, status, "part \"%s\" not found in input stream", partName)
               : XPSReportError(job_, status, "%s not found in input stream", partName);
  }
  RETURN_IF_FAILED(XPSContentTypeCheck(job_, partName, type));
  RETURN_IF_FAILED(XPSReportIfFailed(job_, XPSRelationshipsStart(job_, source.part.get(), source.relationships),
                                     "XPSRelationshipsStart"));
  return MergeTicket(level, *source.relationships);
}

XPSErrorCode XPSDocumentWalk::MergeTicket(XPSTicketLevel level, XPSRelationshipSet& relationships) {
  XPSTicketSettings& settings = *job_.ticket;
  // The level has to be set before the ticket is read. A failure here ends the job, unlike one in
  // the ticket itself.
  if (const XPSErrorCode status = XPSPrintTicketSetLevel(job_, level); Failed(status)) {
    XPSNoteError(job_, status, "Error from XPSPrintTicketSetLevel");
    return kAbandonJob;
  }
  // Waiting for relationships that may never come holds up a stream that is being printed.
  const bool waits = job_.onDemand || level == XPSTicketLevel::kJob ||
                     (level == XPSTicketLevel::kDocument && settings.job.assumeStreamOrder == kWellOrdered);
  const uint64_t failures = job_.pool.failures();
  XPSText target;
  XPSErrorCode status = FindTicket(relationships, waits ? XPSPull::kYes : XPSPull::kNo, target);
  if (!Failed(status)) status = XPSProcessPrintTicket(target.c_str());
  // An allocation failure during the search or the parse overrides whatever status came back, so
  // that it is not mistaken for a broken ticket and tolerated below.
  if (job_.pool.failures() != failures) status = kOutOfMemory;
  if (const XPSErrorCode action = job_.ActionFor(status); Failed(action)) {
    XPSNoteError(job_, status, "Error from XPSProcessPrintTicket");
    // A job or document goes on with as much of a broken ticket as could be read.
    if (level == XPSTicketLevel::kPage || status == kOutOfMemory) return action;
  }
  // The host is asked after the ticket of this level has been merged, so it sees the settings as
  // they now stand.
  return job_.ActionFor(
      XPSReportIfFailed(job_, job_.host->OnQueryAdjustPrintTicket(settings), "XPSQueryAdjustPrintTicket"));
}

XPSErrorCode XPSDocumentWalk::XPSProcessPrintTicket(const char* partName) {
  Ref<XPSInputPart> part;
  if (const XPSErrorCode status = job_.inputDir->Request(partName, part); Failed(status)) {
    return XPSReportError(job_, status, "%s not found in input stream", partName);
  }
  RETURN_IF_FAILED(XPSContentTypeCheck(job_, partName, XPSContentType::kPrintTicket));
  return XPSReportIfFailed(job_, XPSParsePrintTicket(job_, *part), "XPSParse");
}

XPSErrorCode XPSDocumentWalk::CloseLevel(XPSTicketLevel level, const Source& source, PartNeeded needed) {
  // On demand nothing is discarded, because a page can be asked for again later. When streaming, a
  // failed discard is only noted, and the ticket level is finished in either case.
  if (!job_.onDemand && needed == PartNeeded::kNoMore) {
    const PoolString& name = source.part->name();
    if (const XPSErrorCode status = job_.inputDir->Discard(name); Failed(status)) {
      XPSNoteError(job_, status, "Error discarding part \"%s\"", name.c_str());
    }
  }
  return XPSReportIfFailed(job_, XPSPrintTicketFinish(job_, level), "XPSPrintTicketFinish");
}

XPSErrorCode XPSDocumentWalk::Parse(const Source& source, XPSElementId root) {
  Ref<XPSResource> rootObject;
  // The handlers do their work during the parse, so the root object is let go on return.
  return XPSParse(*source.part, job_, root, bindings_, source.relationships, rootObject);
}

}  // namespace inkcount
