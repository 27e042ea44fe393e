// The colour context: the spaces and intents in which the objects of one class are drawn, and the device record that
// they select. A page has one context of class kPage, and clones of it for text, graphics and images.
//
// Changing a context builds nothing. It only drops what the change made stale, and the next validation resolves what
// is missing, so that setting a space which is already in use costs a comparison.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "xpsrip/ccm/color_space.h"
#include "xpsrip/ccm/color_types.h"
#include "xpsrip/ccm/device.h"
#include "xpsrip/ccm/environment.h"
#include "xpsrip/ccm/icc/profile_source.h"
#include "xpsrip/ccm/request.h"
#include "xpsrip/ccm/ring.h"
#include "xpsrip/ccm/selection_key.h"
#include "xpsrip/ccm/status.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

// The only engine that the built-in configuration serves.
inline constexpr uint32_t kRMEngineICC = 4;

// What selects the rendering record, together with the page format.
struct RMAttributes {
  RMObjectClass objectClass = RMObjectClass::kGraphics;
  uint32_t objectGroup = 2;  // 1 to 3
  uint32_t objectType = 2;   // 1 to 11
  uint32_t resolutionClassX = kRMResolutionClass600;
  uint32_t resolutionClassY = kRMResolutionClass600;
  uint32_t mediaClass = 1;  // 1 to 6
  uint32_t engineType = kRMEngineICC;

  bool operator==(const RMAttributes&) const = default;
};

class RMInfo : public RefCounted {
 public:
  // Contexts come from RMInfoInit and Clone.
  RMInfo(Ref<RMRegistry> registry, const RMAttributes& attributes, RMIntent intent);
  ~RMInfo();

  // A context with the same attributes and spaces. Null when memory runs out.
  Ref<RMInfo> Clone() const;
  // The oldest living context of the class among this one's relatives, or null. Whoever made a context owns it.
  RMInfo* FindClass(RMObjectClass objectClass) const;

  const RMAttributes& attributes() const { return attributes_; }
  RMObjectClass objectClass() const { return attributes_.objectClass; }
  void SetAttributes(const RMAttributes& attributes);

  // Below, a role must be one of the four.
  RMIntent intent(RMRole role) const { return binding(role).intent; }
  // A bound space is replaced by the same space under the new intent. kNoRoute for an invalid intent.
  RMStatus SetIntent(RMRole role, RMIntent intent);

  // The id that was set for the role until its space is resolved, and the space's own from then on.
  RMColorSpaceId spaceId(RMRole role) const { return binding(role).id(); }
  // Names the role's space, under the page context's intent. A registered id brings the intent that it was registered
  // with; it gives kSpaceNotFound when nothing holds its space any more.
  RMStatus SetSpaceId(RMRole role, RMColorSpaceId id);
  // The space bound to the role as things stand, or null; see RMColorSpaceRetrieve.
  const Ref<RMColorSpace>& space(RMRole role) const { return binding(role).space; }

  // Resolves every space and screen that is missing and binds the device record. Cheap when nothing has changed.
  RMStatus Validate() { return valid_ ? RMStatus::kOk : Revalidate(); }
  bool NeedsUpdate() const { return !valid_; }
  // Set by a successful validation; null again after a change that concerns it.
  const Ref<RMData>& device() const { return device_; }

  // One step of memory reclaim: frees the cached links into one space, and tells whether there were any. It covers all
  // relatives of this context, and is safe inside any allocation.
  bool Reclaim();

  // For the modules, which resolve what is missing.
  RMRegistry& registry() const { return *registry_; }
  ColorSelectionKey RMKeyBuild() const;
  RMColorSpaceId requestedId(RMRole role) const { return binding(role).requestedId; }
  // `followsKey` marks a space that the selection key chose, and that a change of the key makes stale.
  void Bind(RMRole role, Ref<RMColorSpace> space, bool followsKey);
  const RMColorantObjects& colorantObjects(RMKind kind) const { return resources_.of(kind); }
  void Bind(RMKind kind, const RMColorantObjects& objects) { resources_.of(kind) = objects; }

 private:
  struct Binding {
    RMColorSpaceId requestedId = RMColorSpaceId::kNone;
    RMIntent intent = RMIntent::kPerceptual;
    Ref<RMColorSpace> space;
    // Keeps the last few spaces alive, newest first: pages keep returning to a profile between their sRGB colours.
    std::array<Ref<RMColorSpace>, 3> recent;
    bool followsKey = false;

    RMColorSpaceId id() const { return space ? space->id() : requestedId; }
  };

  static int Index(RMRole role) { return std::countr_zero(static_cast<uint32_t>(role)) - 1; }
  Binding& binding(RMRole role) { return bindings_[Index(role)]; }
  const Binding& binding(RMRole role) const { return bindings_[Index(role)]; }

  void Unbind(RMRole role);
  RMStatus Revalidate();

  Ref<RMRegistry> registry_;
  RMAttributes attributes_;
  std::array<Binding, 4> bindings_;
  RMData::Resources resources_;  // only the screens and tables, for the next device record
  Ref<RMData> device_;
  bool valid_ = false;
  RMRing<RMInfo>::Link link_;
};

// Makes the first context of a page, with no spaces named yet and `intent` for every role. The environment and the
// list are copied; `host` is only needed when the list gives it a say, and must then outlive every context.
RMStatus RMInfoInit(const RMEnvironment& environment, const RMAttributes& attributes, RMIntent intent,
                    const RMColorantList& list, RMColorHost* host, Ref<RMInfo>& context);

// The space of a role, validating the context when that is what it takes; never null with kOk.
RMStatus RMColorSpaceRetrieve(RMInfo& context, RMRole role, Ref<RMColorSpace>& space);

// With a source, registers its profile and binds it to the role, under the intent in the profile's header; a profile
// that is in use already is not opened again. An output profile must suit the page format. Without a source, binds the
// space that the role's id stands for if that exists already, and otherwise leaves it to the next validation.
RMStatus RMInstallColorSpace(RMInfo& context, RMRole role, const RMProfileSource* source);

}  // namespace inkcount
