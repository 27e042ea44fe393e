// What the handlers of page content have in common: checking the objects they are given, handing on the one they make,
// and the property elements, such as Path.Fill, that stand for an attribute of their parent.
#pragma once

#include <optional>
#include <utility>

#include "xpsrip/xps/core/job.h"
#include "xpsrip/xps/markup/element.h"
#include "xpsrip/xps/markup/parser.h"

namespace inkcount {

// Reports kIncorrectType for a resource of another type.
XPSErrorCode XPSCheckResourceType(XPSJob& job, const XPSResource& resource, XPSResourceType type);

// Narrows the value of an attribute in the same way; an absent one gives null.
template <typename T>
XPSErrorCode XPSExpectResource(XPSJob& job, const Ref<XPSResource>& resource, Ref<T>& result) {
  result = XPSResourceCast<T>(resource);
  return resource ? XPSCheckResourceType(job, *resource, T::kType) : XPSErrorCode::kOk;
}

// Makes `object`, under `key` if there is one, what `element` hands to its parent. Null is taken for lack of memory.
XPSErrorCode XPSSetCreatedObject(XPSJob& job, XPSElement& element, Ref<XPSResource> object, XPSText key);

// Whether the part being parsed, if its relationships are known, declares that it needs `partName`. Reports nothing.
XPSErrorCode XPSFindRequiredResource(XPSParser& parser, std::string_view partName);

XPSErrorCode XPSReportNeedsTransparency(XPSJob& job);

// Reports kNeedsTransparency for an opacity other than 1, or a mask, on a page without transparency.
XPSErrorCode XPSCheckTransparency(XPSJob& job, std::optional<double> opacity, bool masked = false);

// Stores the child of the property element `element` in its owner's `slot`, unless that is taken.
XPSErrorCode XPSSetProperty(XPSJob& job, const XPSElement& element, Ref<XPSResource>& slot, Ref<XPSResource> child);

// The handler of the property element `Id`, which fills `Field` in the attributes of its parent, an `Owner`.
template <XPSElementId Id, XPSElementId Owner, auto Field>
class XPSPropertyElement final : public XPSElementOf<Id> {
  XPSErrorCode Child(XPSParser& parser, Ref<XPSResource> child) override {
    auto* owner = this->template ParentAttributes<Owner>();
    if (!owner) return XPSReportError(parser.job(), XPSErrorCode::kInternalError, "Invalid Parent Element.");
    return XPSSetProperty(parser.job(), *this, owner->*Field, std::move(child));
  }
};

}  // namespace inkcount
