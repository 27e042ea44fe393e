// The parser's attribute loop.
#include <algorithm>

#include "xpsrip/xps/markup/parser.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

constexpr XPSAttributeMask BitOf(size_t index) { return XPSAttributeMask{1} << index; }

// The index in the element's table, or the table's size.
size_t FindAttribute(const XPSElementDesc& element, const XPSExpandedName& name) {
  const std::string_view local = name.local.view();
  const auto table = element.info.attributes;
  if (local.empty()) return table.size();
  const XPSAttributeSlots& slots = *element.info.slots;
  for (size_t slot = XPSAttributeSlotOf(local); slots[slot] != 0; slot = (slot + 1) % kXPSAttributeSlots) {
    const size_t row = slots[slot] - 1;
    const XPSAttributeDesc& attribute = table[row];
    if (attribute.name.view() == local &&
        name.ns == (attribute.ns == XPSNamespace::kNone ? element.ns : attribute.ns)) {
      return row;
    }
  }
  return table.size();
}

// AlternateContent, Choice and Fallback take prefixed attributes only, but for the Requires of a Choice.
XPSErrorCode CheckPrefix(XPSJob& job, const XPSElementDesc& element, const XPSExpandedName& name) {
  if (element.ns != XPSNamespace::kCompatibility || element.id == XPSElementId::kProcessContent) return kOk;
  const bool mustBeBare = element.id == XPSElementId::kChoice && name.local.view() == "Requires";
  if (name.uri.empty() == mustBeBare) return kOk;
  return XPSReportError(job, kInvalidTag, "Attribute \"%s\" of element \"%s\" must %sbe prefixed", name.local.c_str(),
                        element.name.c_str(), mustBeBare ? "not " : "");
}

}  // namespace

XPSErrorCode XPSParser::ParseAttributes(const XPSExpandedName& elementName, const char** attributes) {
  XPSElement& current = element();
  const XPSElementDesc& desc = current.desc();
  const XPSAttributeMask allowed = current.allowedAttributes();
  XPSErrorCode unexpected = kOk;
  for (; *attributes; attributes += 2) {
    XPSExpandedName name = compatibility_.Split(attributes[0]);
    const char* value = attributes[1];
    RETURN_IF_FAILED(CheckPrefix(job_, desc, name));
    if (name.uri.empty()) name = {elementName.ns, elementName.uri, name.local};

    const size_t index = FindAttribute(desc, name);
    if (index == desc.info.attributes.size()) {
      RETURN_IF_FAILED(ParseForeignAttribute(name, value));
      continue;
    }
    const XPSErrorCode status = desc.info.attributes[index].parse(*this, value, current.record());
    RETURN_IF_FAILED(ReportAttributeFailure(status, name.local, value, desc.name));
    current.present_ |= BitOf(index);
    if (!(allowed & BitOf(index))) {
      unexpected = XPSReportError(job_, kUnsupportedAttribute,
                                  "Unexpected Attribute \"%s\" with value \"%s\" for element \"%s\"",
                                  name.local.c_str(), value, desc.name.c_str());
    }
  }
  return unexpected;
}

// One that is not in the element's table.
XPSErrorCode XPSParser::ParseForeignAttribute(const XPSExpandedName& name, const char* value) {
  const XPSText elementName = element().desc().name;
  if (name.ns == XPSNamespace::kIgnorable) {
    XPSReportWarning(job_, "Ignoring Attribute \"%s\" with ignorable namespace \"%.*s\"", name.local.c_str(),
                     SaturateCast<int>(name.uri.size()), name.uri.data());
    return kOk;
  }
  if (name.ns == XPSNamespace::kCompatibility) {
    const std::optional<XPSErrorCode> status =
        compatibility_.ParseAttribute(name.local, value, stack_.back().compatibilityMark, elementName.c_str());
    if (status) return ReportAttributeFailure(*status, name.local, value, elementName);
  }
  return XPSReportError(job_, kInvalidAttribute, "Attribute \"%s\" not valid for element \"%s\"", name.local.c_str(),
                        elementName.c_str());
}

XPSErrorCode XPSParser::ReportAttributeFailure(XPSErrorCode status, XPSText name, const char* value,
                                               XPSText elementName) const {
  if (!Failed(status)) return kOk;
  // The value may be megabytes of path data, of which the log keeps only the start.
  return XPSReportError(job_, status, "Error from Attribute \"%s\" Parse of value \"%.300s\" for element \"%s\"",
                        name.c_str(), value, elementName.c_str());
}

XPSErrorCode XPSParser::CheckUnsupportedAttributes(XPSAttributeMask supported) const {
  const XPSElementDesc& desc = element().desc();
  XPSErrorCode status = kOk;
  for (size_t index = 0; index < desc.info.attributes.size(); ++index) {
    if (element().presentAttributes() & ~supported & BitOf(index)) {
      status = XPSReportError(job_, kUnsupportedAttribute, "Attribute \"%s\" of element \"%s\" is not supported",
                              desc.info.attributes[index].name.c_str(), desc.name.c_str());
    }
  }
  return status;
}

}  // namespace inkcount
