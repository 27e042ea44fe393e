// Building the ticket tree and checking its shape.
#include "xpsrip/xps/ticket/tree.h"

#include <algorithm>

#include "xpsrip/xps/markup/schema.h"
#include "xpsrip/xps/markup/value_parsers.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;
using Kind = XPSTicketNodeKind;

const char* NameOf(Kind kind) { return XPSDescribeElement(kind).name.c_str(); }

uint32_t LookUp(Kind kind, const XPSQName& name) {
  switch (kind) {
    case Kind::kFeature: return ToNumber(XPSTicketKeywordLookup<XPSTicketFeature>(name));
    case Kind::kOption: return ToNumber(XPSTicketKeywordLookup<XPSTicketOption>(name));
    case Kind::kProperty:
    case Kind::kScoredProperty: return ToNumber(XPSTicketKeywordLookup<XPSTicketProperty>(name));
    case Kind::kValue: return ToNumber(XPSTicketKeywordLookup<XPSTicketValueType>(name));
    default: return ToNumber(XPSTicketKeywordLookup<XPSTicketParameter>(name));
  }
}

bool HasLaterSibling(const XPSTicketNode& node, Kind kind) {
  for (const XPSTicketNode* sibling = node.next; sibling; sibling = sibling->next) {
    if (sibling->kind == kind) return true;
  }
  return false;
}

}  // namespace

const char* XPSTicketNode::kindName() const { return NameOf(kind); }

XPSTicketNode* XPSTicketTree::Add(XPSTicketNode& parent, Kind kind, const XPSQName& name) {
  PoolPtr<XPSTicketNode> owned = MakePooled<XPSTicketNode>(nodes_.pool(), nodes_.pool(), kind);
  XPSTicketNode* node = owned.get();
  if (!node || !node->name.Assign(name.local) || !nodes_.Push(std::move(owned))) return nullptr;
  node->ns = name.ns;
  node->id = LookUp(kind, name);
  node->parent = &parent;
  (parent.lastChild ? parent.lastChild->next : parent.firstChild) = node;
  parent.lastChild = node;
  if (kind == Kind::kValue) parent.value = node;
  return node;
}

XPSErrorCode XPSTicketExpectChild(const XPSJob& job, const XPSTicketNode* node, Kind kind) {
  if (!node || node->kind != kind)
    return XPSReportError(job, kXmlStructure, "%s not found where expected", NameOf(kind));
  if (!HasLaterSibling(*node, kind)) return kOk;
  return XPSReportError(job, kXmlStructure, "%s %s node found with an invalid sibling", node->name.c_str(),
                        NameOf(kind));
}

XPSErrorCode XPSTicketInvalidName(const XPSJob& job, const XPSTicketNode& node) {
  const XPSTicketNode* feature = &node;
  while (feature->kind != Kind::kFeature && feature->parent) feature = feature->parent;
  if (node.name.empty()) {
    return XPSReportError(job, kUnknownName, "%s requires named %s", feature->name.c_str(), node.kindName());
  }
  return XPSReportError(job, kUnknownName, "Invalid %s %s name: \"%s:%s\"", feature->name.c_str(), node.kindName(),
                        XPSNamespaceUri(node.ns), node.name.c_str());
}

XPSErrorCode XPSTicketExpectValue(const XPSJob& job, const XPSTicketNode& property, XPSTicketValueType type) {
  const XPSTicketNode* value = property.firstChild;
  if (!value || value->kind != Kind::kValue) {
    return XPSReportError(job, kXmlStructure, "Expected %s Value not found below %s %s", XPSTicketKeywordName(type),
                          property.name.c_str(), property.kindName());
  }
  if (HasLaterSibling(*value, Kind::kValue)) {
    return XPSReportError(job, kXmlStructure, "Unexpected sibling Value for a Value element under %s %s",
                          property.name.c_str(), property.kindName());
  }
  if (value->valueType() == type) return kOk;
  return XPSReportError(job, kIncorrectType, "%s Value found where %s was expected below %s %s", value->name.c_str(),
                        XPSTicketKeywordName(type), property.name.c_str(), property.kindName());
}

XPSErrorCode XPSTicketExpectParameterRef(const XPSJob& job, const XPSTicketNode& property, XPSTicketParameter parameter,
                                         std::optional<int32_t>& value) {
  const XPSTicketNode* content = property.firstChild;
  if (!content || (content->kind != Kind::kParameterRef && content->kind != Kind::kValue)) {
    return XPSReportError(job, kXmlStructure, "ParameterRef not found where expected");
  }
  if (content->next) return XPSReportError(job, kXmlStructure, "Unexpected sibling element for ParameterRef element");
  if (content->kind == Kind::kValue) {
    value = XPSParseInteger(content->text());
  } else if (content->parameter() != parameter) {
    return XPSReportError(job, kIncorrectType, "%s ParameterRef found where %s was expected below %s %s",
                          content->name.c_str(), XPSTicketKeywordName(parameter), property.name.c_str(),
                          property.kindName());
  }
  return kOk;
}

XPSErrorCode XPSTicketReadUnsigned(const XPSJob& job, const XPSTicketNode& property, XPSTicketParameter parameter,
                                   std::optional<uint32_t>& value) {
  std::optional<int32_t> number;
  RETURN_IF_FAILED(XPSTicketExpectParameterRef(job, property, parameter, number));
  if (!number) return kOk;
  if (*number < 0)
    return XPSReportError(job, kInvalidValue, "Ignoring negative %s (%d)", property.name.c_str(), *number);
  value = *number;
  return kOk;
}

XPSErrorCode XPSTicketReadKeyword(const XPSJob& job, const XPSTicketNode& property,
                                  std::initializer_list<XPSTicketValue> allowed, XPSTicketValue& field) {
  RETURN_IF_FAILED(XPSTicketExpectValue(job, property, XPSTicketValueType::kQName));
  const XPSTicketValue keyword = property.firstChild->keyword;
  if (std::find(allowed.begin(), allowed.end(), keyword) == allowed.end()) {
    return XPSReportError(job, kUnknownName, "Unknown Value for %s: \"%s\"", property.name.c_str(), property.text());
  }
  field = keyword;
  return kOk;
}

XPSErrorCode XPSTicketReadOption(const XPSJob& job, const XPSTicketNode& option,
                                 std::initializer_list<XPSTicketOption> allowed, XPSTicketOption& field) {
  if (std::find(allowed.begin(), allowed.end(), option.option()) == allowed.end()) {
    return XPSTicketInvalidName(job, option);
  }
  field = option.option();
  return kOk;
}

}  // namespace inkcount
