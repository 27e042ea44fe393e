// The levels of the settings, and the element handlers that read a PrintTicket into a tree.
#include "xpsrip/xps/ticket/ticket.h"

#include <optional>

#include "xpsrip/base/ascii.h"
#include "xpsrip/xps/core/host.h"
#include "xpsrip/xps/markup/parser.h"
#include "xpsrip/xps/markup/value_parsers.h"
#include "xpsrip/xps/ticket/features.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using Kind = XPSTicketNodeKind;

class PrintTicketElement : public XPSElementOf<Kind::kPrintTicket> {
 public:
  std::optional<XPSTicketTree> tree;
  XPSTicketNode* current = nullptr;  // The innermost open node; null once one could not be made.

 private:
  XPSErrorCode Start(XPSParser& parser) override {
    current = &tree.emplace(parser.pool()).root();
    return kOk;
  }

  // What stands ahead of broken markup is applied too.
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    if (!current || status == kOutOfMemory) return status;
    for (const XPSTicketNode* node = tree->root().firstChild; node; node = node->next) {
      if (node->kind == Kind::kFeature) RETURN_IF_FAILED(XPSTicketProcessFeature(parser.job(), *node));
      if (node->kind == Kind::kProperty) RETURN_IF_FAILED(XPSTicketProcessProperty(parser.job(), *node));
    }
    return status;
  }
};

PrintTicketElement& TicketOf(XPSElement& element) {
  XPSElement* topLevel = &element;
  while (!topLevel->ParentAs<PrintTicketElement>()) topLevel = topLevel->parent();
  return *topLevel->ParentAs<PrintTicketElement>();
}

// Every element below the root is one node.
template <Kind kKind>
class NodeElement : public XPSElementOf<kKind> {
 protected:
  XPSErrorCode Start(XPSParser& parser) override {
    XPSQName name = this->attributes.name;
    const char* kindName = this->desc().name.c_str();
    if (!name && kKind == Kind::kValue) name = {XPSNamespace::kXmlSchema, "string"};
    if (!name && kKind != Kind::kOption) {
      return XPSReportError(parser.job(), kXmlStructure, "%s element requires a name attribute", kindName);
    }
    PrintTicketElement& ticket = TicketOf(*this);
    node_ = ticket.current = ticket.tree->Add(*ticket.current, kKind, name);
    if (node_) return kOk;
    return XPSReportError(parser.job(), kOutOfMemory, "Failed to add %s to parse tree \"%s\"", kindName,
                          name.local.c_str());
  }

  XPSErrorCode End(XPSParser&, XPSErrorCode status) override {
    XPSTicketNode*& current = TicketOf(*this).current;
    current = node_ && current ? node_->parent : nullptr;
    return status;
  }

  XPSTicketNode* node_ = nullptr;
};

class ValueElement : public NodeElement<Kind::kValue> {
  XPSErrorCode Start(XPSParser& parser) override {
    parser.WantText();
    return NodeElement::Start(parser);
  }

  XPSErrorCode Text(XPSParser& parser, std::string_view text) override {
    return node_->ownText.Append(text) ? kOk : XPSReportError(parser.job(), kOutOfMemory, "Unable to copy Value text");
  }

  // A QName is resolved here, while the prefixes that this element declares are still bound.
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    RETURN_IF_FAILED(NodeElement::End(parser, status));
    if (node_->valueType() != XPSTicketValueType::kQName) return kOk;
    const XPSText trimmed = parser.KeepText(TrimSpace(node_->ownText));
    if (!trimmed) return XPSReportOutOfMemory(parser.job());
    XPSQName name;
    RETURN_IF_FAILED(XPSST_QNameParse(parser, trimmed, name));
    node_->keyword = XPSTicketKeywordLookup<XPSTicketValue>(name);
    return kOk;
  }
};

// Applied at once, so that its value is in place for every Feature of the ticket.
class ParameterInitElement : public NodeElement<Kind::kParameterInit> {
  XPSErrorCode End(XPSParser& parser, XPSErrorCode status) override {
    RETURN_IF_FAILED(NodeElement::End(parser, status));
    return XPSTicketProcessParameterInit(parser.job(), *node_);
  }
};

constexpr XPSMarkupBindings kBindings =
    XPSMarkupBindings()
        .Bind<PrintTicketElement, ValueElement, ParameterInitElement, NodeElement<Kind::kFeature>,
              NodeElement<Kind::kOption>, NodeElement<Kind::kProperty>, NodeElement<Kind::kScoredProperty>,
              NodeElement<Kind::kParameterRef>>();

Ref<XPSInputPart>& TicketPartOf(XPSTicketSettings& settings, XPSTicketLevel level) {
  if (level == XPSTicketLevel::kJob) return settings.job.ticketPart;
  return level == XPSTicketLevel::kDocument ? settings.document.ticketPart : settings.page.ticketPart;
}

constexpr XPSTicketMedia kNoMedia = {.width = XPSTicketMedia::kNotGiven, .height = XPSTicketMedia::kNotGiven};

}  // namespace

XPSTicketSections XPSPrintTicketLevelRecords(XPSTicketSettings& settings) {
  switch (settings.level) {
    case XPSTicketLevel::kJob: return {&settings.job, &settings.job.document, &settings.job.document.page};
    case XPSTicketLevel::kDocument: return {nullptr, &settings.document, &settings.document.page};
    default: return {nullptr, nullptr, &settings.page};
  }
}

XPSErrorCode XPSPrintTicketSetLevel(XPSJob& job, XPSTicketLevel level) {
  if (!job.ticket) return kInvalidParameter;
  XPSTicketSettings& settings = *job.ticket;
  settings.level = level;
  switch (level) {
    case XPSTicketLevel::kJob: return job.host ? job.host->OnQueryJobSettings(settings) : kOk;
    case XPSTicketLevel::kDocument:
      settings.document = settings.job.document;
      settings.document.page.media = kNoMedia;
      return kOk;
    case XPSTicketLevel::kPage:
      settings.page = settings.document.page;
      settings.page.media = kNoMedia;
      return kOk;
  }
  return kInternalError;
}

XPSErrorCode XPSPrintTicketFinish(XPSJob& job, XPSTicketLevel level) {
  if (!job.ticket) return kInvalidParameter;
  TicketPartOf(*job.ticket, level) = nullptr;
  return kOk;
}

XPSErrorCode XPSParsePrintTicket(XPSJob& job, XPSInputPart& part) {
  TicketPartOf(*job.ticket, job.ticket->level) = Ref(&part);
  Ref<XPSResource> nothing;
  return XPSParse(part, job, Kind::kPrintTicket, kBindings, nullptr, nothing);
}

XPSErrorCode XPSParsePrintTicketBuffer(XPSJob& job, std::string_view text) {
  XPSParser parser(job, Kind::kPrintTicket, kBindings);
  RETURN_IF_FAILED(XPSReportIfFailed(job, parser.Init(""), "XPSParserCreate\n"));
  return XPSReportIfFailed(job, parser.ParseBuffer(AsBytes(text), XPSFeed::kLast), "XPSParseBuffer\n");
}

}  // namespace inkcount
