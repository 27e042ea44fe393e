/*
 * Looks up and creates the spaces and device records that contexts share, by searching the rings
 * of living objects before making anything new. Since the rings own nothing, a result is held only
 * by the Ref that the caller receives.
 */
#include "xpsrip/ccm/registry.h"

#include <algorithm>
#include <bitset>

namespace inkcount {

Ref<RMColorSpace> RMRegistry::FindSpace(RMColorSpaceId registeredId) const {
  return Ref(spaces.Find([&](const RMColorSpace& space) { return space.id() == registeredId; }));
}

Ref<RMDefinition> RMRegistry::FindDefinition(const RMContentId& contentId) const {
  // Definitions have no ring of their own, so one can be found only while some space uses it.
  const RMColorSpace* user =
      spaces.Find([&](const RMColorSpace& s) { return s.definition()->contentId() == contentId; });
  return user ? user->definition() : nullptr;
}

// One above the highest id in use. A long job can climb to the top that way, and then goes on in the gaps.
RMColorSpaceId RMRegistry::NextRegisteredId() const {
  constexpr uint32_t kFirst = ToNumber(RMColorSpaceId::kFirstRegistered);
  constexpr uint32_t kLast = ToNumber(RMColorSpaceId::kLastRegistered);
  uint32_t next = kFirst;
  // With kFirst and kFirst + 4 in use, next becomes kFirst + 5. Ids below kFirst, if present,
  // raise it only to kFirst + 1.
  spaces.ForEach([&](const RMColorSpace& space) { next = std::max({next, kFirst + 1, ToNumber(space.id()) + 1}); });
  if (next <= kLast) return RMColorSpaceId{next};

  std::bitset<kLast + 1> used;
  spaces.ForEach([&](const RMColorSpace& space) { used[ToNumber(space.id())] = true; });
  for (uint32_t id = kFirst; id <= kLast; ++id) {
    if (!used[id]) return RMColorSpaceId{id};
  }
  return RMColorSpaceId::kNone;
}

RMStatus RMRegistry::GetSpace(const Ref<RMDefinition>& definition, RMIntent intent, Ref<RMColorSpace>& space) {
  space = Ref(spaces.Find([&](const RMColorSpace& s) { return s.definition() == definition && s.intent() == intent; }));
  if (space) return RMStatus::kOk;

  const RMColorSpaceId formula = definition->contentId().formula;
  // Spaces of one formula with different intents share the formula's id, and FindSpace then gives
  // the oldest. Other spaces each take a fresh id; running out of ids is reported as being out of
  // memory.
  const RMColorSpaceId id = formula != RMColorSpaceId::kNone ? formula : NextRegisteredId();
  if (id == RMColorSpaceId::kNone) return RMStatus::kOutOfMemory;
  space = MakeRef<RMColorSpace>({pool(), PMFlag::kEngine}, Ref(this), definition, id, intent);
  return space ? RMStatus::kOk : RMStatus::kOutOfMemory;
}

RMStatus RMRegistry::GetDevice(const RMData::Resources& resources, Ref<RMData>& device) {
  device = Ref(devices.Find([&](const RMData& record) { return record.resources() == resources; }));
  if (!device) device = MakeRef<RMData>({pool(), PMFlag::kEngine}, Ref(this), resources);
  return device ? RMStatus::kOk : RMStatus::kOutOfMemory;
}

}  // namespace inkcount
