/*
 * Fills in the space of a colour value, taking the component count from the bound space for a
 * registered id and from the family table otherwise.
 */
#include "xpsrip/ccm/color_spec.h"

#include <utility>

#include "xpsrip/ccm/color_context.h"

namespace inkcount {

RMStatus RMColorSpecSet(RMColorSpec& spec, RMColorSpaceId id, RMInfo* context, RMRole spaceType) {
  if (!RMIsRole(spaceType) || id == RMColorSpaceId::kNone) return RMStatus::kBadArgument;
  Ref<RMColorSpace> space;
  if (RMIsDynamicColorSpace(id)) {
    if (!context) return RMStatus::kBadArgument;
    RETURN_IF_FAILED(RMColorSpaceRetrieve(*context, spaceType, space));
  }
  // Nothing above writes to `spec`, so a failure leaves it unchanged.
  spec.count = space ? space->componentCount() : RMSpaceComponentCount(id);
  spec.id = id;
  spec.space = std::move(space);
  spec.spaceType = spaceType;
  return RMStatus::kOk;
}

}  // namespace inkcount
