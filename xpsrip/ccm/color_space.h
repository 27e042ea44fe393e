// Colour-space objects: what a context binds to a role, and what colours and the display list hold on to.
#pragma once

#include <optional>

#include "xpsrip/base/color_format.h"
#include "xpsrip/ccm/color_types.h"
#include "xpsrip/ccm/icc/profile_source.h"
#include "xpsrip/ccm/ring.h"
#include "xpsrip/ccm/status.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

class RMDefinition;
class RMRegistry;

// A definition (a profile or a closed formula) under a rendering intent. The contexts of a page share one object for
// each such pair, whatever role or object class it serves, so equal ids mean that there is nothing to convert: an
// sRGB colour, the sRGB blend space and the colour page all carry the same id.
class RMColorSpace : public RefCounted {
 public:
  RMColorSpace(Ref<RMRegistry> registry, Ref<RMDefinition> definition, RMColorSpaceId id, RMIntent intent);
  ~RMColorSpace();

  // A registered id when a profile stands behind the space, else the id of its formula.
  RMColorSpaceId id() const { return id_; }
  RMIntent intent() const { return intent_; }
  ICCSpace dataSpace() const;
  int componentCount() const { return componentCount_; }
  uint64_t serial() const { return serial_; }
  const Ref<RMDefinition>& definition() const { return definition_; }

 private:
  Ref<RMRegistry> registry_;
  Ref<RMDefinition> definition_;
  RMColorSpaceId id_;
  RMIntent intent_;
  int componentCount_;
  const uint64_t serial_;
  RMRing<RMColorSpace>::Link link_;
};

// Validates a profile's header, for which the first 128 bytes are enough: kInvalidProfile, or kOk with `matches`
// telling whether its data colour space is that of the family `expectedId` and of `expectedFormat`, where given.
RMStatus RMICCHeaderCheck(const RMProfileSource& source, bool& matches,
                          RMColorSpaceId expectedId = RMColorSpaceId::kNone,
                          std::optional<ColorFormat> expectedFormat = std::nullopt);

}  // namespace inkcount
