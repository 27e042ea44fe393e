// The one parser of all package markup. It checks each element against the tables (schema.h), parses its attributes
// into their record (attributes.h) and calls the handlers that the caller has bound to it (element.h). No tree is
// built: a page is drawn while it is read, and a part may be fed piece by piece as it arrives.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/markup/arena.h"
#include "xpsrip/xps/markup/compatibility.h"
#include "xpsrip/xps/markup/element.h"
#include "xpsrip/xps/markup/xml_reader.h"
#include "xpsrip/xps/package/part.h"

namespace inkcount {

class XPSRelationshipSet;

// Parses one complete part whose root element must be `root`, and hands out what that element has created. Handlers may
// call it for another part. An empty part gives kEmptyXml without a report.
XPSErrorCode XPSParse(XPSInputPart& part, XPSJob& job, XPSElementId root, const XPSMarkupBindings& bindings,
                      XPSRelationshipSet* relationships, Ref<XPSResource>& rootObject);

// One parser reads one document. After a failure every further feed answers the same.
class XPSParser final : private XPSXmlListener {
 public:
  static constexpr size_t kMaxDepth = 1024;

  // The bindings and the relationships must outlive the parser.
  XPSParser(XPSJob& job, XPSElementId root, const XPSMarkupBindings& bindings,
            XPSRelationshipSet* relationships = nullptr);
  // Elements that are still open end with a failure.
  ~XPSParser();

  // Must succeed before anything is fed. Part references are resolved against `baseName`.
  XPSErrorCode Init(std::string_view baseName);

  XPSErrorCode ParseBuffer(Bytes bytes, XPSFeed feed);
  // Feeds a part or a piece without ending the document.
  XPSErrorCode ParseStream(XPSInputPart& part);
  XPSErrorCode Finish() { return ParseBuffer({}, XPSFeed::kLast); }
  Ref<XPSResource> TakeRootObject() { return std::move(rootObject_); }

  // For handlers and attribute parsers.

  XPSJob& job() const { return job_; }
  PMPool& pool() const { return job_.pool; }
  XPSElementId root() const { return rootTransition_.child; }
  const XPSMarkupBindings& bindings() const { return bindings_; }
  // The name of the part that is being parsed.
  const PoolString& baseName() const { return baseName_; }
  // That part's relationships; may be null.
  XPSRelationshipSet* relationships() const { return relationships_; }
  // The innermost open element: for an attribute parser, the one that the attribute stands on.
  XPSElement& element() const { return *stack_.back().element; }
  XPSCompatibility& compatibility() { return compatibility_; }

  // A terminated copy that lasts until the current element ends; no text when memory runs out.
  XPSText KeepText(std::string_view text);

  // From Start: the element's Text handler is to receive its character data.
  void WantText();
  // From Start: everything inside the element is to be passed over.
  void SkipContent() { skipDepth_ = 1; }

  // Reports every attribute of the current element that is present but not in the mask.
  XPSErrorCode CheckUnsupportedAttributes(XPSAttributeMask supported) const;

 private:
  // The first entry stands for the document and has no element.
  struct StackEntry {
    XPSElement* element = nullptr;  // In the arena.
    std::span<const XPSContentState> model;
    uint8_t state = 0;
    size_t modelOwner = 0;   // The entry whose model this one's children must fit.
    size_t objectOwner = 0;  // The entry that receives this one's children's objects.
    bool wantsText = false;
    XPSParseArena::Mark arenaMark = {};
    XPSCompatibility::Mark compatibilityMark = {};
  };

  void OnStartElement(const char* name, const char** attributes) override;
  void OnEndElement(const char* name) override;
  void OnText(std::string_view text) override;
  void OnStartBinding(std::string_view prefix, std::string_view uri) override;
  void OnEndBinding() override;
  void OnDeclaration(const char* version, const char* encoding) override;
  void OnDoctype() override;
  void StopIfFailed(XPSErrorCode status);

  XPSErrorCode StartElement(const char* fullName, const char** attributes);
  const XPSElementDesc* MatchElement(const XPSExpandedName& name);
  XPSErrorCode ReportUnknownElement(const char* fullName, const XPSExpandedName& name) const;
  void ReportPossibleElements(const StackEntry& entry) const;
  XPSErrorCode PushElement(const XPSElementDesc& desc, XPSCompatibility::Mark compatibilityMark);
  XPSErrorCode EndElement(const char* fullName);
  XPSErrorCode CheckContentComplete() const;
  void PopElement();
  void Unwind();
  XPSErrorCode ReportFeedFailure(XPSXmlReader::Result result) const;

  // In parse_attributes.cpp.
  XPSErrorCode ParseAttributes(const XPSExpandedName& elementName, const char** attributes);
  XPSErrorCode ParseForeignAttribute(const XPSExpandedName& name, const char* value);
  XPSErrorCode ReportAttributeFailure(XPSErrorCode status, XPSText name, const char* value, XPSText elementName) const;

  XPSJob& job_;
  const XPSMarkupBindings& bindings_;
  XPSRelationshipSet* relationships_;
  PoolString baseName_;
  const char* streamName_ = nullptr;  // While a part is being fed.
  XPSXmlReader::Position streamStart_;

  const XPSContentTransition rootTransition_;
  const std::array<XPSContentState, 2> documentModel_;
  XPSXmlReader reader_;
  XPSParseArena arena_;
  XPSCompatibility compatibility_;
  PoolVector<StackEntry> stack_;
  size_t skipDepth_ = 0;       // Open elements that are being passed over.
  bool skippedIsOpen_ = true;  // Whether the outermost of them is on the stack.
  XPSErrorCode status_ = XPSErrorCode::kOk;
  Ref<XPSResource> rootObject_;
};

}  // namespace inkcount
