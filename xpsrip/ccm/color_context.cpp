/*
 * Keeps the state of a context and moves it between stale and valid. A change of a space goes
 * through Bind and Unbind, which clear valid_ and, where the record depends on the role, device_.
 * Revalidate then runs RMDeviceSetup, builds the selection key from the result and fetches the
 * device record from the registry. RMInfoInit completes the colorant list, makes the registry and
 * puts the first context on it; clones share that registry and find one another through its ring.
 */
#include "xpsrip/ccm/color_context.h"

#include <algorithm>
#include <utility>

#include "xpsrip/ccm/config.h"
#include "xpsrip/ccm/module.h"
#include "xpsrip/ccm/registry.h"

namespace inkcount {
namespace {

constexpr RMRole kRoles[] = {RMRole::kSource, RMRole::kComparison, RMRole::kBlend, RMRole::kOutput};

// Gives every kind of the list its module.
RMStatus CompleteList(RMColorantList& list) {
  // Both host sets must lie within the kinds, since the loop below gives modules only to kinds in
  // the list.
  if (list.kinds.empty() || list.kinds.Has(RMKind::kNone) || !list.kinds.Contains(list.hostFormats) ||
      !list.kinds.Contains(list.hostSupplied)) {
    return RMStatus::kMissingResource;
  }
  for (uint8_t number = 1; number < kRMKindCount; ++number) {
    if (!list.kinds.Has(RMKind{number})) continue;
    if (!list.modules[number]) list.modules[number] = RMModuleDispatch(RMKind{number});
    if (!list.modules[number]) return RMStatus::kNoDefaultModule;
  }
  return RMStatus::kOk;
}

}  // namespace

RMInfo::RMInfo(Ref<RMRegistry> registry, const RMAttributes& attributes, RMIntent intent)
    : registry_(std::move(registry)), attributes_(attributes), link_(registry_->contexts, this) {
  for (Binding& each : bindings_) each.intent = intent;
}

RMInfo::~RMInfo() = default;

Ref<RMInfo> RMInfo::Clone() const {
  // The intent is a placeholder that the copied bindings replace. With device_ and valid_ copied
  // too, the clone of a valid context needs no validation of its own.
  auto clone = MakeRef<RMInfo>({registry_->pool(), PMFlag::kEngine}, registry_, attributes_, RMIntent::kPerceptual);
  if (!clone) return nullptr;
  clone->bindings_ = bindings_;
  clone->resources_ = resources_;
  clone->device_ = device_;
  clone->valid_ = valid_;
  return clone;
}

RMInfo* RMInfo::FindClass(RMObjectClass objectClass) const {
  return registry_->contexts.Find([&](const RMInfo& context) { return context.objectClass() == objectClass; });
}

void RMInfo::SetAttributes(const RMAttributes& attributes) {
  if (attributes == attributes_) return;
  attributes_ = attributes;
  for (RMRole role : kRoles) {
    // A space that was named outright stays bound. Unbind keeps requestedId, so the next
    // validation can resolve a dropped space under the new key.
    if (binding(role).followsKey) Unbind(role);
  }
  resources_ = {};
  device_.reset();
  valid_ = false;
}

RMStatus RMInfo::SetIntent(RMRole role, RMIntent intent) {
  if (!RMIsIntent(intent)) return RMStatus::kNoRoute;
  Binding& bound = binding(role);
  if (bound.space && intent != bound.intent) {
    Ref<RMColorSpace> sibling;
    // The sibling is fetched before anything changes, so a failure leaves the old space and intent
    // in force.
    RETURN_IF_FAILED(registry_->GetSpace(bound.space->definition(), intent, sibling));
    Bind(role, std::move(sibling), bound.followsKey);
  }
  bound.intent = intent;
  return RMStatus::kOk;
}

RMStatus RMInfo::SetSpaceId(RMRole role, RMColorSpaceId id) {
  if (!RMIsRole(role)) return RMStatus::kBadArgument;
  Binding& bound = binding(role);
  const bool registered = RMIsDynamicColorSpace(id);
  if (id == bound.id() && (bound.space || !registered)) return RMStatus::kOk;

  const RMInfo* page = FindClass(RMObjectClass::kPage);
  const RMIntent newIntent = page ? page->intent(role) : bound.intent;
  // The bound space's own id may differ from the one asked for: once kSRGB is bound as space 257,
  // asking for kSRGB again matches requestedId and changes nothing. kProfile is left out because
  // it does not say which profile is meant.
  const bool resolvesAlike = id == bound.requestedId && id != RMColorSpaceId::kProfile && !registered;
  if (resolvesAlike && newIntent == bound.intent) return RMStatus::kOk;

  // Taken before Unbind, which can push out the oldest recent space and with it the last reference
  // to this one.
  Ref<RMColorSpace> known = registered ? registry_->FindSpace(id) : nullptr;
  Unbind(role);
  bound.requestedId = id;
  bound.intent = newIntent;
  if (!registered) return RMStatus::kOk;
  if (!known) return RMStatus::kSpaceNotFound;
  Bind(role, std::move(known), /*followsKey=*/false);
  return RMStatus::kOk;
}

void RMInfo::Bind(RMRole role, Ref<RMColorSpace> space, bool followsKey) {
  Binding& bound = binding(role);
  Unbind(role);
  bound.intent = space->intent();
  bound.space = std::move(space);
  bound.followsKey = followsKey;
}

void RMInfo::Unbind(RMRole role) {
  Binding& bound = binding(role);
  if (bound.space) {
    // The search stops short of the last slot, so a space that is not in the first two replaces
    // the oldest. With {A, B, C}, unbinding D gives {D, A, B}, and unbinding B gives {B, A, C}.
    const auto replaced = std::find(bound.recent.begin(), bound.recent.end() - 1, bound.space);
    std::move_backward(bound.recent.begin(), replaced, replaced + 1);
    bound.recent[0] = std::move(bound.space);
  }
  bound.followsKey = false;
  valid_ = false;
  // The record holds the blend and output spaces, and its key the ids of host-supplied roles; a
  // change of any other source or comparison space leaves it usable.
  const bool shapesKey = registry_->list().hostSupplied.Has(RMKindFromRole(role));
  if (role == RMRole::kBlend || role == RMRole::kOutput || shapesKey) device_.reset();
}

ColorSelectionKey RMInfo::RMKeyBuild() const {
  using enum ColorSelectionKey::Field;
  const ColorFormat format = registry_->environment().pageFormat;
  ColorSelectionKey key;
  key.Add(kObjectClass, ToNumber(attributes_.objectClass))
      .Add(kObjectType, attributes_.objectType)
      .Add(kObjectGroup, attributes_.objectGroup)
      .Add(kMediaClass, attributes_.mediaClass)
      .Add(kResolutionX, attributes_.resolutionClassX)
      .Add(kResolutionY, attributes_.resolutionClassY)
      .Add(kBitsPerColorant, BitsPerComponent(format))
      .Add(kEngineType, attributes_.engineType)
      .Add(kOutputModel, ToNumber(RMModelKeyValue(format)));

  auto addId = [&](ColorSelectionKey::Field field, RMRole role) {
    if (!registry_->list().hostSupplied.Has(RMKindFromRole(role))) return;
    // kProfile would be the same for every profile, so the id of the resolved space goes in
    // instead. The key must therefore be built after RMDeviceSetup.
    key.SetId(field, ToNumber(requestedId(role) == RMColorSpaceId::kProfile ? spaceId(role) : requestedId(role)));
  };
  addId(kSourceId, RMRole::kSource);
  addId(kComparisonId, RMRole::kComparison);
  addId(kBlendId, RMRole::kBlend);
  return key;
}

RMStatus RMInfo::Revalidate() {
  RETURN_IF_FAILED(RMDeviceSetup(*this));
  if (!device_) {
    RMData::Resources resources = resources_;
    resources.key = RMKeyBuild();
    resources.objectClass = objectClass();
    resources.blendSpace = space(RMRole::kBlend);
    resources.outputSpace = space(RMRole::kOutput);
    RETURN_IF_FAILED(registry_->GetDevice(resources, device_));
  }
  // Set last, so that a failure on the way makes the next Validate try again.
  valid_ = true;
  return RMStatus::kOk;
}

bool RMInfo::Reclaim() {
  // The predicate does the work: the search ends at the first space whose Clear reports that it
  // had links.
  return registry_->spaces.Find([](const RMColorSpace& each) { return each.definition()->links().Clear(); });
}

RMStatus RMInfoInit(const RMEnvironment& environment, const RMAttributes& attributes, RMIntent intent,
                    const RMColorantList& list, RMColorHost* host, Ref<RMInfo>& context) {
  if (!environment.pool || environment.pageFormat == ColorFormat::kNone ||
      !ColorConfigVersionCheck(kColorLayerVersion, kColorRenderingConfig.version)) {
    return RMStatus::kBadArgument;
  }
  if (!RMIsIntent(intent)) return RMStatus::kNoRoute;
  RMColorantList complete = list;
  RETURN_IF_FAILED(CompleteList(complete));

  auto registry = MakeRef<RMRegistry>({*environment.pool, PMFlag::kEngine}, environment, complete, host);
  if (!registry) return RMStatus::kOutOfMemory;
  context = MakeRef<RMInfo>({*environment.pool, PMFlag::kEngine}, std::move(registry), attributes, intent);
  return context ? RMStatus::kOk : RMStatus::kOutOfMemory;
}

RMStatus RMColorSpaceRetrieve(RMInfo& context, RMRole role, Ref<RMColorSpace>& space) {
  if (!RMIsRole(role)) return RMStatus::kBadArgument;
  // A validation that fails over another role may still have resolved this one.
  const RMStatus status = context.space(role) ? RMStatus::kOk : context.Validate();
  space = context.space(role);
  if (space) return RMStatus::kOk;
  return status == RMStatus::kOutOfMemory ? status : RMStatus::kInconsistent;
}

}  // namespace inkcount
