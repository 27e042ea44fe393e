/*
 * Connects the markup parser to the document walk. When a DocumentReference or PageContent ends,
 * its source goes to the walk, which opens and parses that part before the handler returns, so the
 * parses nest from sequence to document to page. A FixedPage sets up its page at the start tag,
 * draws its children as they arrive and, at the end tag, prints the side if it is full. The
 * handlers reach the walk and its page setup through job.documents, which must be set before
 * parsing begins.
 */
#include "xpsrip/xps/job/document_elements.h"

#include "xpsrip/base/ascii.h"
#include "xpsrip/pdi/engine.h"
#include "xpsrip/xps/job/document_walk.h"
#include "xpsrip/xps/markup/parser.h"
#include "xpsrip/xps/page/drawable.h"
#include "xpsrip/xps/page/interpreter.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

class XPSDocumentReferenceElement final : public XPSElementOf<XPSElementId::kDocumentReference> {
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    // A failure inside the element is passed on, and the document it refers to is not opened.
    RETURN_IF_FAILED(status);
    XPSJob& job = parser.job();
    if (attributes.source) return job.documents->XPSInterpretFixedDocument(attributes.source.c_str());
    return XPSReportError(job, kInvalidAttribute, "DocumentReference source not specified or invalid");
  }
};

class XPSPageContentElement final : public XPSElementOf<XPSElementId::kPageContent> {
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    RETURN_IF_FAILED(status);
    XPSJob& job = parser.job();
    if (attributes.source) return job.documents->TakePageContent(attributes.source.c_str());
    // On demand, an entry without a source is passed over and takes no page index; when streaming
    // it is an error.
    return job.onDemand ? kOk : XPSReportError(job, kInvalidAttribute, "PageContent source not specified or invalid");
  }
};

// These two tell what is wrong with the box, or null.

const char* ContentBoxFault(const XPSBox& box, const XPSBox& page) {
  // The first fault found is the one reported. On a page 816 wide, a box at x = 10 may be at most
  // 806 wide.
  if (box.x < 0 || box.y < 0) return "origin must be greater than or equal to 0";
  if (box.width <= 0) return "Width must be greater than 0";
  if (box.height <= 0) return "Height must be greater than 0";
  if (box.x + box.width > page.width) {
    return "Width must be less than or equal to the FixedPage Width minus the ContentBox origin";
  }
  if (box.y + box.height > page.height) {
    return "Height must be less than or equal to the FixedPage Height minus the ContentBox origin";
  }
  return nullptr;
}

const char* BleedBoxFault(const XPSBox& box, const XPSBox& page) {
  if (box.x > 0 || box.y > 0) return "origin must be greater than or equal to 0";
  // A bleed box has to cover the page, so one that starts at x = -10 on a page 816 wide must be at
  // least 826 wide. That rules out empty boxes without a test of their own.
  if (box.x + box.width < page.width) {
    return "Width must be greater than or equal to the FixedPage Width minus the BleedBox origin";
  }
  if (box.y + box.height < page.height) {
    return "Height must be greater than or equal to the FixedPage Height minus the BleedBox origin";
  }
  return nullptr;
}

class XPSFixedPageElement final : public XPSElementOf<XPSElementId::kFixedPage> {
  XPSErrorCode Start(XPSParser& parser) override {
    XPSJob& job = parser.job();
    scope_.Enter(job);
    // Both attributes are looked at before giving up, so that the log names each one that is
    // missing.
    if (!attributes.width) XPSNoteError(job, kInvalidAttribute, "Need FixedPage width attribute");
    if (!attributes.height) XPSNoteError(job, kInvalidAttribute, "Need FixedPage height attribute");
    if (!attributes.width || !attributes.height) return kInvalidAttribute;

    const XPSBox page{0, 0, *attributes.width, *attributes.height};
    // A box never fails the page: a missing one becomes the whole page silently, a faulty one with
    // a warning.
    const auto checked = [&](const std::optional<XPSBox>& box, const char* name, auto faultOf) {
      const char* fault = box ? faultOf(*box, page) : nullptr;
      if (fault) XPSReportWarning(job, "Ignoring Invalid %s: %s", name, fault);
      return fault ? page : box.value_or(page);
    };
    const XPSFixedPageFrame frame{
        page.width, page.height, checked(attributes.contentBox, "ContentBox", ContentBoxFault),
        checked(attributes.bleedBox, "BleedBox", BleedBoxFault), EqualsIgnoringCase(attributes.opaque, "true")};
    // The page must be set up before the parser delivers children, since Child draws them at once.
    return XPSReportIfFailed(job, job.documents->pageSetup().XPSPrintTicketSetupPage(frame), "XPSPrintTicketSetupPage");
  }

  XPSErrorCode Child(XPSParser& parser, Ref<XPSResource> child) override { return XPSDrawChild(parser.job(), child); }

  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    XPSJob& job = parser.job();
    XPSPageSetup& setup = job.documents->pageSetup();
    // Runs for failed pages too, so that no cached clip is carried into the next page.
    PDIClipCacheClear(*job.pdiState);
    if (Failed(status)) setup.AbandonPage();
    // With several pages to a side, a side that is not yet full waits for the next page or for
    // FinishSheet. On demand nothing is printed here: RenderListedPage takes the page instead.
    if (Failed(status) || job.onDemand || !setup.sideIsFull()) return status;
    return XPSReportIfFailed(job, setup.XPSPrintPage(), "XPSPrintPage");
  }

  XPSPageScope scope_;
};

}  // namespace

void XPSBindDocumentElements(XPSMarkupBindings& bindings) {
  // The walk hands the same bindings to its parses of sequence, document and page, so the handlers
  // for all three are bound together.
  bindings.Bind<XPSDocumentReferenceElement, XPSPageContentElement, XPSFixedPageElement>();
}

}  // namespace inkcount
