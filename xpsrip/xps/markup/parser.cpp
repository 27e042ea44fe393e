// Feeding the parser, and the life of an element from its start tag to its end tag.
#include "xpsrip/xps/markup/parser.h"

#include <algorithm>
#include <memory>

#include "xpsrip/base/ascii.h"
#include "xpsrip/base/scope_guard.h"
#include "xpsrip/pm/work_costs.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

// kEndOfData is how a handler stops the parse without anything being wrong.
bool IsError(XPSErrorCode status) { return Failed(status) && status != kEndOfData; }

// What an element that fails alone cannot shrug off, since the parse as a whole would fare no better.
bool IsContained(XPSErrorCode status) {
  return status != kOutOfMemory && status != kLimitExceeded && status != kInternalError;
}

// The children of these count as their parent's.
bool IsTransparent(XPSElementId id) { return XPSDescribeElement(id).ns == XPSNamespace::kCompatibility; }

const char* HandlerPrefix(XPSNamespace ns) {
  switch (ns) {
    case XPSNamespace::kContentTypes: return "CT";
    case XPSNamespace::kRelationships: return "Rel";
    case XPSNamespace::kDiscardControl: return "DC";
    case XPSNamespace::kDocumentStructure: return "DS";
    case XPSNamespace::kCoreProperties: return "CP";
    default: return "";
  }
}

// Every name comes with its namespace written out, however short its prefix was.
uint64_t CostOfTag(std::string_view name, const char** attributes) {
  uint64_t steps = cost::kElement + name.size() * cost::kNameByte;
  for (; *attributes; attributes += 2) steps += std::string_view(*attributes).size() * cost::kNameByte;
  return steps;
}

}  // namespace

XPSErrorCode XPSElement::End(XPSParser& parser, XPSErrorCode status) {
  if (!IsError(status)) return status;
  std::array<char, 64> name = {};
  const std::string_view spelling = desc_->name.view().substr(0, name.size() - 1);
  std::replace_copy(spelling.begin(), spelling.end(), name.begin(), '.', '_');
  return XPSReportError(parser.job(), status,
                        "Warning: Generated XPS%s%sEnd function received error, no cleanup possible",
                        HandlerPrefix(desc_->ns), name.data());
}

XPSErrorCode XPSParse(XPSInputPart& part, XPSJob& job, XPSElementId root, const XPSMarkupBindings& bindings,
                      XPSRelationshipSet* relationships, Ref<XPSResource>& rootObject) {
  rootObject = nullptr;
  XPSParser parser(job, root, bindings, relationships);
  if (const XPSErrorCode status = parser.Init(part.name()); Failed(status)) {
    return XPSReportError(job, status, "XPSParse failed to create parser");
  }
  RETURN_IF_FAILED(parser.ParseStream(part));
  if (const XPSErrorCode status = parser.Finish(); IsError(status)) return status;
  rootObject = parser.TakeRootObject();
  return kOk;
}

XPSParser::XPSParser(XPSJob& job, XPSElementId root, const XPSMarkupBindings& bindings,
                     XPSRelationshipSet* relationships)
    : job_(job),
      bindings_(bindings),
      relationships_(relationships),
      baseName_(job.pool),
      rootTransition_{root, 1},
      documentModel_{{{false, {&rootTransition_, 1}}, {true, {}}}},
      reader_(job.pool),
      arena_(job.pool),
      compatibility_(job),
      stack_(job.pool) {}

XPSParser::~XPSParser() {
  status_ = FirstFailure(status_, kEndOfData);
  Unwind();
}

XPSErrorCode XPSParser::Init(std::string_view baseName) {
  constexpr size_t kUsualDepth = 16;
  if (!baseName_.Assign(baseName) || !stack_.Reserve(kUsualDepth) || !reader_.Init(this, &job_.markupHashSalt)) {
    return status_ = XPSReportError(job_, kOutOfMemory, "XML_ParserCreate_MM failed");
  }
  stack_.pushReserved({.model = documentModel_});
  return kOk;
}

XPSErrorCode XPSParser::ParseBuffer(Bytes bytes, XPSFeed feed) {
  RETURN_IF_FAILED(status_);
  job_.pool.work().Charge(bytes.size() * cost::kMarkupByte);
  const XPSXmlReader::Result result = reader_.Feed(bytes, feed);
  if (result == XPSXmlReader::Result::kOk) return kOk;
  status_ = ReportFeedFailure(result);
  Unwind();
  return status_;
}

XPSErrorCode XPSParser::ParseStream(XPSInputPart& part) {
  RETURN_IF_FAILED(status_);
  const Ref<XPSInputPart> held(&part);  // A handler may have it discarded.
  const ScopedValue name(streamName_, part.name().c_str());
  streamStart_ = reader_.position();
  const auto fail = [this](XPSErrorCode status) {
    status_ = status;
    Unwind();
    return status_;
  };

  Ref<XPSInputStream> stream;
  if (const XPSErrorCode status = part.Open(stream); Failed(status)) {
    return fail(XPSReportError(job_, status, "XPSParseStream failed to open input stream \"%s\"", streamName_));
  }
  for (;;) {
    Bytes bytes;
    if (const XPSErrorCode status = stream->Request(bytes); Failed(status)) {
      return fail(XPSReportError(job_, status, "XPSInputStreamRequest for stream \"%s\" returned error", streamName_));
    }
    if (bytes.empty()) return kOk;
    RETURN_IF_FAILED(ParseBuffer(bytes, XPSFeed::kMoreToCome));
    if (const XPSErrorCode status = stream->Consume(bytes.size()); Failed(status)) {
      return fail(XPSReportError(job_, status, "XPSInputStreamConsume for stream \"%s\" returned error", streamName_));
    }
  }
}

XPSErrorCode XPSParser::ReportFeedFailure(XPSXmlReader::Result result) const {
  using enum XPSXmlReader::Result;
  if (result == kIncomplete && stack_.front().state == 0 && stack_.size() == 1) return kEmptyXml;
  if (result == kStopped && status_ == kEndOfData) return status_;

  // Within the latest piece, not within the whole document.
  auto [line, column] = reader_.position();
  if (line > streamStart_.line) {
    line -= streamStart_.line - 1;
  } else {
    column = column - std::min(column, streamStart_.column) + 1;
  }
  const char* name = streamName_ ? streamName_ : baseName_.c_str();
  if (result == kIncomplete) {
    return XPSReportError(job_, kXmlStructure,
                          "XML_Parse found incomplete XML data stream while processing \"%s\" line %u column %u", name,
                          line, column);
  }
  if (result != kMalformed) {
    return XPSReportError(job_, result == kStopped ? status_ : XPSErrorCode::kOutOfMemory,
                          "XML_Parse returned error while processing \"%s\" line %u column %u", name, line, column);
  }
  if (const char* text = reader_.errorText()) {
    return XPSReportError(job_, kXmlStructure,
                          "XML_Parse returned error \"%s\" while processing \"%s\" line %u column %u", text, name, line,
                          column);
  }
  return XPSReportError(job_, kXmlStructure,
                        "XML_Parse returned unkown error %d while processing \"%s\" line %u column %u",
                        reader_.errorNumber(), name, line, column);
}

void XPSParser::Unwind() {
  while (stack_.size() > 1) {
    const XPSErrorCode result = element().End(*this, status_);
    if (Failed(result) && result != status_) {
      status_ = XPSReportError(job_, result, "Parser EndElement routine for element \"%s\" changed result from %u",
                               element().desc().name.c_str(), static_cast<unsigned>(status_));
    }
    PopElement();
  }
}

void XPSParser::StopIfFailed(XPSErrorCode status) {
  if (!Failed(status)) return;
  status_ = status;
  reader_.Stop();
}

void XPSParser::OnDeclaration(const char* version, const char* encoding) {
  if (version && std::string_view(version) != "1.0") {
    StopIfFailed(
        XPSReportError(job_, kUnsupportedAttribute, "Fatal Error: expected XML Version 1.0 - got %s", version));
  } else if (encoding && !EqualsIgnoringCase(encoding, "UTF-8") && !EqualsIgnoringCase(encoding, "UTF-16")) {
    StopIfFailed(XPSReportError(job_, kUnsupportedAttribute, "Fatal Error: expected encoding UTF-8 or UTF-16 - got %s",
                                encoding));
  }
}

void XPSParser::OnDoctype() {
  StopIfFailed(XPSReportError(job_, kInvalidTag, "Fatal Error: DTD not allowed in XPS markup"));
}

void XPSParser::OnStartBinding(std::string_view prefix, std::string_view uri) {
  StopIfFailed(compatibility_.PushBinding(prefix, uri));
}

void XPSParser::OnEndBinding() { compatibility_.PopBinding(); }

void XPSParser::OnText(std::string_view text) {
  if (skipDepth_ == 0 && stack_.back().wantsText) StopIfFailed(element().Text(*this, text));
}

void XPSParser::WantText() {
  stack_.back().wantsText = true;
  reader_.SetText(XPSXmlReader::Text::kDelivered);
}

XPSText XPSParser::KeepText(std::string_view text) {
  char* copy = static_cast<char*>(arena_.Allocate(text.size() + 1));
  if (!copy) return {};
  copy[text.copy(copy, text.size())] = '\0';
  return {copy, text.size()};
}

void XPSParser::OnStartElement(const char* name, const char** attributes) {
  if (stack_.size() + skipDepth_ > kMaxDepth) {
    StopIfFailed(XPSReportError(job_, kLimitExceeded, "Elements are nested more than %zu deep", kMaxDepth));
  } else if (!job_.pool.work().Spend(CostOfTag(name, attributes))) {
    StopIfFailed(kLimitExceeded);
  } else if (skipDepth_ > 0) {
    ++skipDepth_;
  } else {
    StopIfFailed(StartElement(name, attributes));
  }
}

XPSErrorCode XPSParser::StartElement(const char* fullName, const char** attributes) {
  const XPSCompatibility::Mark mark = compatibility_.mark();
  if (const char* prefixes = compatibility_.FindIgnorableAttribute(attributes)) {
    const XPSErrorCode status = compatibility_.DeclareIgnorable(prefixes);
    RETURN_IF_FAILED(ReportAttributeFailure(status, "Ignorable", prefixes, compatibility_.Split(fullName).local));
  }
  const XPSExpandedName name = compatibility_.Split(fullName);
  const XPSElementDesc* desc = MatchElement(name);
  if (!desc) {
    if (name.ns != XPSNamespace::kIgnorable) return ReportUnknownElement(fullName, name);
    compatibility_.Release(mark);
    skipDepth_ = 1;
    skippedIsOpen_ = false;
    return kOk;
  }

  RETURN_IF_FAILED(PushElement(*desc, mark));
  XPSErrorCode status = XPSReportIfFailed(job_, ParseAttributes(name, attributes), "XPSParseAttributes");
  if (!Failed(status)) status = element().Start(*this);
  if (!Failed(status)) return kOk;
  status = XPSReportError(job_, status, "Error from Element \"%s\" Start", name.local.c_str());
  if (!element().failsAlone() || !IsContained(status)) return status;
  status = element().End(*this, status);
  PopElement();
  skipDepth_ = 1;
  skippedIsOpen_ = false;
  return IsContained(status) ? kOk : status;
}

// Steps the content model that the new element stands in.
const XPSElementDesc* XPSParser::MatchElement(const XPSExpandedName& name) {
  StackEntry& owner = stack_[stack_.back().modelOwner];
  for (const XPSContentTransition& transition : owner.model[owner.state].transitions) {
    const XPSElementDesc& desc = XPSDescribeElement(transition.child);
    if (desc.ns == name.ns && desc.name.view() == name.local.view()) {
      owner.state = transition.next;
      return &desc;
    }
  }
  const XPSElementDesc& alternateContent = XPSDescribeElement(XPSElementId::kAlternateContent);
  if (name.local.view() == alternateContent.name.view()) return &alternateContent;
  const bool isWrapper = name.ns == XPSNamespace::kIgnorable && compatibility_.ProcessesContentOf(name);
  return isWrapper ? &XPSDescribeElement(XPSElementId::kProcessContent) : nullptr;
}

XPSErrorCode XPSParser::ReportUnknownElement(const char* fullName, const XPSExpandedName& name) const {
  const StackEntry& owner = stack_[stack_.back().modelOwner];
  if (owner.element && owner.element->id() == XPSElementId::kAlternateContent &&
      name.ns == XPSNamespace::kCompatibility && name.local.view() == "Choice") {
    return XPSReportError(job_, kXmlStructure, "Fallback must be after all Choice elements.");
  }
  const XPSErrorCode status = XPSReportError(job_, kInvalidTag, "Unknown Element \"%s\"", fullName);
  ReportPossibleElements(owner);
  return status;
}

void XPSParser::ReportPossibleElements(const StackEntry& entry) const {
  const auto transitions = entry.model[entry.state].transitions;
  if (transitions.empty()) XPSReportWarning(job_, "No Child elements expected.");
  for (const XPSContentTransition& transition : transitions) {
    const XPSElementDesc& desc = XPSDescribeElement(transition.child);
    XPSReportWarning(job_, "Possible Element \"%s\" namespace \"%s\"", desc.name.c_str(), XPSNamespaceUri(desc.ns));
  }
}

XPSErrorCode XPSParser::PushElement(const XPSElementDesc& desc, XPSCompatibility::Mark compatibilityMark) {
  const auto& binding = bindings_[desc.id].construct ? bindings_[desc.id] : XPSDefaultBindings()[desc.id];
  const XPSParseArena::Mark arenaMark = arena_.mark();
  void* memory = stack_.ReserveMore(1) ? arena_.Allocate(binding.size) : nullptr;
  if (!memory) {
    return XPSReportError(job_, kOutOfMemory, "Failed to allocate ParseStackEntry for Element \"%s\" ",
                          desc.name.c_str());
  }
  const StackEntry& parent = stack_.back();
  XPSElement* opened = binding.construct(memory);
  opened->desc_ = &desc;
  opened->parent_ = stack_[parent.objectOwner].element;

  size_t modelOwner = stack_.size();
  if (desc.id == XPSElementId::kProcessContent) {
    modelOwner = parent.modelOwner;
  } else if (desc.id == XPSElementId::kChoice || desc.id == XPSElementId::kFallback) {
    modelOwner = stack_[parent.modelOwner - 1].modelOwner;  // Of the place where the AlternateContent stands.
  }
  stack_.pushReserved({.element = opened,
                       .model = desc.info.content,
                       .modelOwner = modelOwner,
                       .objectOwner = IsTransparent(desc.id) ? parent.objectOwner : stack_.size(),
                       .arenaMark = arenaMark,
                       .compatibilityMark = compatibilityMark});
  return kOk;
}

void XPSParser::PopElement() {
  const StackEntry& entry = stack_.back();
  if (entry.wantsText) reader_.SetText(XPSXmlReader::Text::kSkipped);
  std::destroy_at(entry.element);
  arena_.Release(entry.arenaMark);
  compatibility_.Release(entry.compatibilityMark);
  stack_.pop_back();
}

void XPSParser::OnEndElement(const char* name) {
  if (skipDepth_ > 0 && (--skipDepth_ > 0 || !std::exchange(skippedIsOpen_, true))) return;
  StopIfFailed(EndElement(name));
}

XPSErrorCode XPSParser::CheckContentComplete() const {
  const StackEntry& entry = stack_.back();
  if (entry.model[entry.state].accepting) return kOk;
  const XPSElementDesc& desc = element().desc();
  const XPSErrorCode status =
      XPSReportError(job_, kInvalidTag, "Expecting Child Element before EndElement \"%s\" namespace \"%s\"",
                     desc.name.c_str(), XPSNamespaceUri(desc.ns));
  ReportPossibleElements(entry);
  return status;
}

XPSErrorCode XPSParser::EndElement(const char* fullName) {
  const XPSElementDesc& desc = element().desc();
  // AlternateContent is taken by its local name alone; for the rest the XML library has matched the tags.
  if (desc.id == XPSElementId::kAlternateContent) {
    if (const XPSExpandedName name = compatibility_.Split(fullName); name.ns != desc.ns) {
      XPSNoteError(job_, kInvalidTag, "EndElement \"%s\" namespace \"%s\" doesn't match StartElement namespace \"%s\"",
                   desc.name.c_str(), XPSNamespaceUri(name.ns), XPSNamespaceUri(desc.ns));
    }
  }
  const XPSErrorCode contentStatus = CheckContentComplete();
  XPSErrorCode status = FirstFailure(element().End(*this, contentStatus), contentStatus);
  if (IsError(status)) status = XPSReportError(job_, status, "EndElement \"%s\" returned error", desc.name.c_str());

  Ref<XPSResource> object = std::move(element().created);
  if (object && IsError(status)) {
    status =
        XPSReportError(job_, status, "EndElement still has resource \"%p\" after returning error, resetting to NULL",
                       static_cast<void*>(object.get()));
  }
  XPSElement* parent = element().parent();
  const bool contained = element().failsAlone() && IsContained(status);
  PopElement();
  if (contained && IsError(status)) return kOk;
  if (Failed(status) || !object) return status;
  if (!parent) {
    rootObject_ = std::move(object);
    return kOk;
  }
  status = parent->Child(*this, std::move(object));
  if (!Failed(status)) return kOk;
  return XPSReportError(job_, status, "Child callback from element \"%s\" to element \"%s\" returned error",
                        desc.name.c_str(), parent->desc().name.c_str());
}

}  // namespace inkcount
