// One colour value with the space that it is given in.
#pragma once

#include <array>
#include <cstdint>

#include "xpsrip/ccm/color_space.h"
#include "xpsrip/ccm/color_types.h"
#include "xpsrip/ccm/status.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

class RMInfo;

// Copied by assignment.
struct RMColorSpec {
  // Values of `profileRef` for colours that name no profile.
  static constexpr int32_t kSRGBSyntax = -1;
  static constexpr int32_t kScRGBSyntax = -2;

  float alpha = 1;
  std::array<float, kMaxColorChannels> components{};
  int count = 0;
  RMColorSpaceId id = RMColorSpaceId::kNone;
  Ref<RMColorSpace> space;  // keeps a registered id valid
  RMRole spaceType = RMRole::kNone;
  int32_t profileRef = 0;  // the interpreter's handle of the profile URI
};

// Gives `spec` an id, a role and their component count; its alpha and components stay. A registered id needs the
// context, and stands for the space that the context has bound to the role.
RMStatus RMColorSpecSet(RMColorSpec& spec, RMColorSpaceId id, RMInfo* context, RMRole spaceType);

}  // namespace inkcount
