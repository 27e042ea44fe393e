// What a page context and its clones have in common: their surroundings, and the rings through which they find one
// another and share spaces and device records. The rings own nothing; every member keeps the registry alive.
#pragma once

#include "xpsrip/ccm/color_context.h"
#include "xpsrip/ccm/color_space.h"
#include "xpsrip/ccm/definition.h"
#include "xpsrip/ccm/device.h"
#include "xpsrip/ccm/environment.h"
#include "xpsrip/ccm/request.h"
#include "xpsrip/ccm/ring.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

class RMRegistry : public RefCounted {
 public:
  // `list` names a module for each of its kinds.
  RMRegistry(const RMEnvironment& environment, const RMColorantList& list, RMColorHost* host)
      : environment_(environment), list_(list), host_(host) {}

  const RMEnvironment& environment() const { return environment_; }
  PMPool& pool() const { return *environment_.pool; }
  const RMColorantList& list() const { return list_; }
  RMColorHost* host() const { return host_; }

  // Null when nothing alive matches.
  Ref<RMColorSpace> FindSpace(RMColorSpaceId registeredId) const;
  Ref<RMDefinition> FindDefinition(const RMContentId& contentId) const;

  // The one space for a definition and an intent, and the one record for some resources; made when they do not exist.
  RMStatus GetSpace(const Ref<RMDefinition>& definition, RMIntent intent, Ref<RMColorSpace>& space);
  RMStatus GetDevice(const RMData::Resources& resources, Ref<RMData>& device);

  RMRing<RMInfo> contexts;
  RMRing<RMColorSpace> spaces;
  RMRing<RMData> devices;

 private:
  RMColorSpaceId NextRegisteredId() const;

  RMEnvironment environment_;
  RMColorantList list_;
  RMColorHost* host_;
};

}  // namespace inkcount
