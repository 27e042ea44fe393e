// The module that serves the four colour spaces, and their installation from a document's profiles.
#include <utility>
#include <variant>

#include "xpsrip/ccm/color_context.h"
#include "xpsrip/ccm/definition.h"
#include "xpsrip/ccm/module.h"
#include "xpsrip/ccm/registry.h"

namespace inkcount {
namespace {

using Id = RMColorSpaceId;

bool IsFormula(Id id) { return id == Id::kLinearGray || id == Id::kSRGB || id == Id::kScRGB; }

// Gets the key of a definition without building one: from the profile source, or from the
// formula's id alone. An answer that holds neither is refused and leaves contentId unwritten.
RMStatus Identify(const RMRequest::Answer& answer, RMContentId& contentId) {
  if (const auto* source = std::get_if<RMProfileSource>(&answer)) return RMProfileContentId(*source, contentId);
  const auto* formula = std::get_if<RMClosedForm>(&answer);
  if (!formula) return RMStatus::kModuleRefused;
  contentId = RMFormulaContentId(formula->id);
  return RMStatus::kOk;
}

// Makes the definition in the environment's pool. A closed form needs nothing beyond the content
// id, while a profile is also opened. When Open fails, definition is already set, so a caller has
// to go by the status.
RMStatus Build(const RMInfo& context, const RMRequest::Answer& answer, const RMContentId& contentId,
               Ref<RMDefinition>& definition) {
  if (context.attributes().engineType != kRMEngineICC) return RMStatus::kWrongEngine;
  const RMEnvironment& environment = context.registry().environment();
  definition = MakeRef<RMDefinition>({*environment.pool, PMFlag::kEngine}, *environment.pool, contentId);
  if (!definition) return RMStatus::kOutOfMemory;

  using enum ICCTransformSet::Reversal;
  const auto* source = std::get_if<RMProfileSource>(&answer);
  if (!source) return RMStatus::kOk;
  return definition->Open(*source, environment.clientKind == RMClientKind::kXPS ? kAllowed : kRefused);
}

// Searches the relatives' spaces before anything is built.
RMStatus RMBuildSpaceFromRequest(const RMInfo& context, const RMRequest::Answer& answer, RMIntent intent,
                                 Ref<RMColorSpace>& space) {
  RMContentId contentId;
  RETURN_IF_FAILED(Identify(answer, contentId));
  Ref<RMDefinition> definition = context.registry().FindDefinition(contentId);
  // A second request with the same content id skips Build and shares the definition. The intent is
  // no part of that key and enters at GetSpace.
  if (!definition) RETURN_IF_FAILED(Build(context, answer, contentId, definition));
  return context.registry().GetSpace(definition, intent, space);
}

// Holds no state: what one step finds reaches the next in the RMRequest. InstallExisting calls
// CanSupply, Describe, Configure and Install in that order; Describe picks the space id, Configure
// the answer, and Install builds and binds from them.
class SpaceModule final : public RMModule {
 public:
  // Lab is converted by its id alone.
  bool CanSupply(const RMInfo& context, RMKind kind) const override {
    const RMRole role = RMRoleFromKind(kind);
    // A role that already has a space is left alone, so a profile bound by InstallProfile is not
    // replaced through InstallExisting.
    return !context.space(role) && context.spaceId(role) != Id::kNone && context.spaceId(role) != Id::kLab;
  }

  // The device's colour model decides the output space, whichever was named.
  RMRequest Describe(const RMInfo& context, RMKind kind) const override {
    RMRequest request = RMModule::Describe(context, kind);
    request.spaceId = context.requestedId(RMRoleFromKind(kind));
    // An output asked for under a plain id such as kSRGB takes the id that RMFormatModel gives for
    // its colour format. kProfile is kept, and so are dynamic ids, which Configure then turns
    // down.
    if (kind == RMKind::kOutput && request.spaceId != Id::kProfile && !RMIsDynamicColorSpace(request.spaceId)) {
      request.spaceId = RMFormatModel(request.colorFormat);
    }
    return request;
  }

  RMStatus Configure(const RMInfo& context, RMRequest& request) const override {
    if (RMIsDynamicColorSpace(request.spaceId)) return RMStatus::kSpaceNotFound;
    if (request.spaceId != Id::kLinearGray) return RMModule::Configure(context, request);
    request.answer = RMClosedForm{Id::kLinearGray};  // it has no alternative that a configuration could choose
    return RMStatus::kOk;
  }

  // Compares colour signatures rather than ids, so a formula with another id passes where the
  // signatures agree. An output is held to its colour format, other kinds to their space id.
  bool Check(const RMRequest& request) const override {
    const bool output = request.kind == RMKind::kOutput;
    if (const auto* formula = std::get_if<RMClosedForm>(&request.answer)) {
      const ICCSpace expected = output ? RMFormatSignature(request.colorFormat) : RMSpaceSignature(request.spaceId);
      return IsFormula(formula->id) && RMSpaceSignature(formula->id) == expected;
    }
    const auto* source = std::get_if<RMProfileSource>(&request.answer);
    if (!source) return false;
    bool matches = false;
    const RMStatus status = output ? RMICCHeaderCheck(*source, matches, Id::kNone, request.colorFormat)
                                   : RMICCHeaderCheck(*source, matches, request.spaceId);
    // A header that could not be checked counts as a mismatch; its status goes no further.
    return !Failed(status) && matches;
  }

  RMStatus Install(RMInfo& context, const RMRequest& request) const override {
    Ref<RMColorSpace> space;
    RETURN_IF_FAILED(RMBuildSpaceFromRequest(context, request.answer, request.intent, space));
    const bool followsKey = request.kind == RMKind::kOutput || context.registry().list().hostSupplied.Has(request.kind);
    context.Bind(RMRoleFromKind(request.kind), std::move(space), followsKey);
    return RMStatus::kOk;
  }
};

constexpr SpaceModule kSpaceModule;

// Checks and builds first and changes the role last: a profile that fails by its header, intent or
// build leaves the role's id and space as they were.
RMStatus InstallProfile(RMInfo& context, RMRole role, const RMProfileSource& source) {
  ICCHeader header;
  RETURN_IF_FAILED(RMReadValidHeader(source, header));
  const RMIntent intent = RMIntentFromICC(header.intent);
  const ColorFormat pageFormat = context.registry().environment().pageFormat;
  if (!RMIsIntent(intent) || (role == RMRole::kOutput && header.dataSpace != RMFormatSignature(pageFormat))) {
    return RMStatus::kInvalidProfile;
  }
  Ref<RMColorSpace> space;
  RETURN_IF_FAILED(RMBuildSpaceFromRequest(context, source, intent, space));
  RETURN_IF_FAILED(context.SetSpaceId(role, Id::kProfile));
  context.Bind(role, std::move(space), /*followsKey=*/false);
  return RMStatus::kOk;
}

// Whatever stands in the way here is met again, and reported, by the validation.
RMStatus InstallExisting(RMInfo& context, RMKind kind, const RMModule& module) {
  const RMColorantList& list = context.registry().list();
  if (!module.CanSupply(context, kind) || list.hostFormats.Has(kind) || list.hostSupplied.Has(kind)) {
    return RMStatus::kOk;
  }
  RMRequest request = module.Describe(context, kind);
  RMContentId contentId;
  // The order counts: Configure fills in the answer that Identify turns into the content id for
  // the lookup. A failure in either ends as kOk with nothing installed, and so does a content id
  // that has no definition yet.
  const bool exists = !Failed(module.Configure(context, request)) && !Failed(Identify(request.answer, contentId)) &&
                      context.registry().FindDefinition(contentId);
  return exists ? module.Install(context, request) : RMStatus::kOk;
}

}  // namespace

const RMModule& RMSpaceModule() { return kSpaceModule; }

RMStatus RMInstallColorSpace(RMInfo& context, RMRole role, const RMProfileSource* source) {
  if (!RMIsRole(role)) return RMStatus::kBadArgument;
  const RMKind kind = RMKindFromRole(role);
  const RMColorantList& list = context.registry().list();
  // Also guards the last statement, which dereferences the kind's module when no source is given.
  if (!list.kinds.Has(kind)) return RMStatus::kNoModule;
  return source ? InstallProfile(context, role, *source)
                : InstallExisting(context, kind, *list.modules[ToNumber(kind)]);
}

}  // namespace inkcount
