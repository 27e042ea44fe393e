/*
 * Holds the checks that content handlers share and the steps by which a finished object reaches
 * its element or its parent's attribute. Apart from XPSFindRequiredResource, which only returns a
 * code, the functions report a failure to the job as well as returning it.
 */
#include "xpsrip/xps/page/markup_object.h"

#include <string_view>

#include "xpsrip/pdi/state/transparency.h"
#include "xpsrip/xps/opc/relationships.h"

namespace inkcount {

XPSErrorCode XPSCheckResourceType(XPSJob& job, const XPSResource& resource, XPSResourceType type) {
  if (resource.type() == type) return XPSErrorCode::kOk;
  return XPSReportError(job, XPSErrorCode::kIncorrectType, "Resource '%s' is not of the type that its use requires.",
                        resource.key().c_str());
}

XPSErrorCode XPSSetCreatedObject(XPSJob& job, XPSElement& element, Ref<XPSResource> object, XPSText key) {
  // The key is set before the object is stored, so a failure leaves `created` as it was.
  if (!object || (key && !object->SetKey(key))) return XPSReportOutOfMemory(job);
  element.created = std::move(object);
  return XPSErrorCode::kOk;
}

XPSErrorCode XPSFindRequiredResource(XPSParser& parser, std::string_view partName) {
  XPSRelationshipSet* relationships = parser.relationships();
  // Unknown relationships pass, so kOk is no proof that the part was declared.
  if (!relationships) return XPSErrorCode::kOk;
  return XPSRelationshipFind(*relationships, XPSRelationshipType::kRequiredResource, partName);
}

XPSErrorCode XPSReportNeedsTransparency(XPSJob& job) {
  return XPSReportError(job, XPSErrorCode::kNeedsTransparency,
                        "Warning: non-opaque transparency operation detected while parsing XPS");
}

XPSErrorCode XPSCheckTransparency(XPSJob& job, std::optional<double> opacity, bool masked) {
  // An absent opacity counts as 1. A mask needs transparency even at opacity 1.
  const bool opaque = opacity.value_or(1) == 1 && !masked;
  return opaque || PDIRcurrentTransparency(*job.pdiState) ? XPSErrorCode::kOk : XPSReportNeedsTransparency(job);
}

XPSErrorCode XPSSetProperty(XPSJob& job, const XPSElement& element, Ref<XPSResource>& slot, Ref<XPSResource> child) {
  // An attribute and a property element share one slot, so whichever comes second is refused.
  if (!slot) {
    slot = std::move(child);
    return XPSErrorCode::kOk;
  }
  if (element.id() == XPSElementId::kPathGeometry_Transform) {
    return XPSReportError(
        job, XPSErrorCode::kInvalidAttribute,
        "Path Geometry RenderTransform attribute and PathGeometry.RenderTransform element are mutually exclusive");
  }
  const char* name = element.desc().name.c_str();
  // For "Path.Fill" the dot is at 4, which splits the name into "Path" and "Fill". The name must
  // contain a dot.
  const size_t dot = std::string_view(name).find('.');
  return XPSReportError(job, XPSErrorCode::kInvalidAttribute, "%.*s %s attribute and %s element are mutually exclusive",
                        static_cast<int>(dot), name, name + dot + 1, name);
}

}  // namespace inkcount
