// A PrintTicket as a tree, and the checks of its shape. Features are applied only once the whole ticket has been read,
// because they may refer to a ParameterInit that comes after them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "xpsrip/pm/ref.h"
#include "xpsrip/pm/string.h"
#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/markup/element_id.h"
#include "xpsrip/xps/ticket/keywords.h"

namespace inkcount {

// From kPrintTicket to kParameterInit.
using XPSTicketNodeKind = XPSElementId;

struct XPSTicketNode {
  XPSTicketNode(PMPool& pool, XPSTicketNodeKind inKind) : kind(inKind), name(pool), ownText(pool) {}

  const char* kindName() const;

  // Which of these applies follows from the kind.
  XPSTicketFeature feature() const { return static_cast<XPSTicketFeature>(id); }
  XPSTicketOption option() const { return static_cast<XPSTicketOption>(id); }
  XPSTicketParameter parameter() const { return static_cast<XPSTicketParameter>(id); }
  XPSTicketProperty property() const { return static_cast<XPSTicketProperty>(id); }
  XPSTicketValueType valueType() const { return static_cast<XPSTicketValueType>(id); }
  // kUnknown for a node of any other kind.
  XPSTicketProperty scoredProperty() const {
    return kind == XPSTicketNodeKind::kScoredProperty ? property() : XPSTicketProperty::kUnknown;
  }

  // The character data of a Value, or of the node's last Value child; else empty.
  const char* text() const { return value ? value->ownText.c_str() : ownText.c_str(); }

  // Visits every child, also after a failure, and returns the first failure.
  template <typename Visit>
  XPSErrorCode ForEachChild(Visit visit) const {
    XPSErrorCode status = XPSErrorCode::kOk;
    for (const XPSTicketNode* child = firstChild; child; child = child->next)
      status = FirstFailure(status, visit(*child));
    return status;
  }

  XPSTicketNodeKind kind;
  XPSNamespace ns = XPSNamespace::kNone;
  PoolString name;  // Of a Value: that of its type.
  uint32_t id = 0;  // In the keyword table of its kind.

  PoolString ownText;
  XPSTicketValue keyword = XPSTicketValue::kUnset;  // What the text of a QName Value names.
  const XPSTicketNode* value = nullptr;

  XPSTicketNode* parent = nullptr;
  XPSTicketNode* firstChild = nullptr;
  XPSTicketNode* lastChild = nullptr;
  XPSTicketNode* next = nullptr;
};

class XPSTicketTree {
 public:
  explicit XPSTicketTree(PMPool& pool) : root_(pool, XPSTicketNodeKind::kPrintTicket), nodes_(pool) {}

  XPSTicketNode& root() { return root_; }

  // A new last child of `parent`; null when memory runs out.
  XPSTicketNode* Add(XPSTicketNode& parent, XPSTicketNodeKind kind, const XPSQName& name);

 private:
  XPSTicketNode root_;
  PoolVector<PoolPtr<XPSTicketNode>> nodes_;
};

// The checks report what they find and return its code. A null node is one that is missing.

// The node is of that kind, and no later sibling is.
XPSErrorCode XPSTicketExpectChild(const XPSJob& job, const XPSTicketNode* node, XPSTicketNodeKind kind);

// Always fails: the node's name has no place in the Feature that it stands in.
XPSErrorCode XPSTicketInvalidName(const XPSJob& job, const XPSTicketNode& node);

// The first child of `property` is its only Value, and of that type.
XPSErrorCode XPSTicketExpectValue(const XPSJob& job, const XPSTicketNode& property, XPSTicketValueType type);

// The only child of `property` is a Value, whose number goes to `value`, or a ParameterRef to `parameter`, which leaves
// `value` alone: the ParameterInit has already had its effect.
XPSErrorCode XPSTicketExpectParameterRef(const XPSJob& job, const XPSTicketNode& property, XPSTicketParameter parameter,
                                         std::optional<int32_t>& value);

// The same for a length or a count, which cannot be negative.
XPSErrorCode XPSTicketReadUnsigned(const XPSJob& job, const XPSTicketNode& property, XPSTicketParameter parameter,
                                   std::optional<uint32_t>& value);

// The content of `property` is a QName Value that names one of `allowed`.
XPSErrorCode XPSTicketReadKeyword(const XPSJob& job, const XPSTicketNode& property,
                                  std::initializer_list<XPSTicketValue> allowed, XPSTicketValue& field);

// The Option is one of `allowed`.
XPSErrorCode XPSTicketReadOption(const XPSJob& job, const XPSTicketNode& option,
                                 std::initializer_list<XPSTicketOption> allowed, XPSTicketOption& field);

}  // namespace inkcount
