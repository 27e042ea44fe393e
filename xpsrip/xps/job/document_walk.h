// The document structure: a sequence of documents of pages, with a PrintTicket at each of the three levels.
//
// A printing job prints every page as the walk comes to it, with its copies and the blank sides that duplex needs. An
// on-demand job only lists the pages, each with its document's settings, and interprets one when the host asks for it.
#pragma once

#include <array>
#include <cstdint>

#include "xpsrip/pm/string.h"
#include "xpsrip/pm/vector.h"
#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/job/page_setup.h"
#include "xpsrip/xps/markup/element.h"
#include "xpsrip/xps/opc/content_type.h"
#include "xpsrip/xps/opc/relationships.h"
#include "xpsrip/xps/ticket/settings.h"

namespace inkcount {

class XPSDocumentWalk {
 public:
  // Enters itself in the job.
  explicit XPSDocumentWalk(XPSJob& job);
  XPSDocumentWalk(const XPSDocumentWalk&) = delete;
  XPSDocumentWalk& operator=(const XPSDocumentWalk&) = delete;
  ~XPSDocumentWalk() { job_.documents = nullptr; }

  XPSErrorCode XPSInterpretFixedDocumentSequence(const char* partName);

  // For the elements that refer to a document and to a page.
  XPSErrorCode XPSInterpretFixedDocument(const char* partName);
  XPSErrorCode TakePageContent(const char* partName);

  size_t pageCount() const { return pages_.size(); }

  // Interprets a listed page under the settings that the walk found for it, whatever was asked for before.
  XPSErrorCode RenderListedPage(const XPSPageRequest& request, XPSPageHandle& page);

  XPSPageSetup& pageSetup() { return pageSetup_; }

 private:
  struct Source {
    Ref<XPSInputPart> part;
    XPSRelationshipSet* relationships = nullptr;  // The part's.
  };

  struct ListedPage {
    PoolString partName;
    uint32_t document;
    uint32_t pagesBefore;  // In its document.
  };

  static constexpr size_t kMaxPagesPerSide = 16;
  using Side = std::array<Source, kMaxPagesPerSide>;

  XPSErrorCode OpenLevel(XPSTicketLevel level, const char* partName, XPSContentType type, Source& source);
  XPSErrorCode MergeTicket(XPSTicketLevel level, XPSRelationshipSet& relationships);
  XPSErrorCode XPSProcessPrintTicket(const char* partName);
  // Whether a later copy reads a level's part again, or it may be discarded as the level closes.
  enum class PartNeeded : uint8_t { kNoMore, kAgain };
  XPSErrorCode CloseLevel(XPSTicketLevel level, const Source& source, PartNeeded needed);
  XPSErrorCode Parse(const Source& source, XPSElementId root);

  XPSErrorCode interpret_job(const Source& sequence);
  XPSErrorCode interpret_document(const Source& document);
  XPSErrorCode XPSInterpretFixedPage(const char* partName);
  XPSErrorCode InterpretPageCopy(const Source& page);
  XPSErrorCode XPSParseFixedPage(const Source& page);

  // Whether a sheet that has a front alone is given a blank back.
  enum class BlankBack : uint8_t { kNo, kYes };
  XPSErrorCode FinishSheet(BlankBack blankBack);
  XPSErrorCode repeat_sidePair();
  XPSErrorCode interpret_side(const Side& side);

  XPSJob& job_;
  XPSMarkupBindings bindings_;
  XPSPageSetup pageSetup_;

  PoolVector<ListedPage> pages_;
  PoolVector<XPSTicketDocument> documents_;

  // Copies that are still to come after the current one.
  uint32_t jobCopiesLeft_ = 0;
  uint64_t documentCopiesLeft_ = 0;
  uint32_t pageCopiesLeft_ = 0;

  // The pages of the current sheet, kept while uncollated duplex copies of it are to be made.
  Side frontParts_;
  Side backParts_;
};

}  // namespace inkcount
