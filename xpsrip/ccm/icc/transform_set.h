// An opened profile. Opening checks every tag that any intent would use, so that a bad profile is refused at once;
// a transform is kept only when it is asked for, and a page rarely asks for more than one of the eight.
#pragma once

#include <cstdint>

#include "xpsrip/ccm/icc/profile_source.h"
#include "xpsrip/ccm/icc/status.h"
#include "xpsrip/ccm/icc/tags.h"
#include "xpsrip/ccm/icc/transform.h"
#include "xpsrip/pm/pool.h"
#include "xpsrip/pm/ref.h"
#include "xpsrip/pm/vector.h"

namespace inkcount {

class ICCTransformSet {
 public:
  // Whether a profile that was made for input may be run backwards.
  enum class Reversal { kAllowed, kRefused };

  explicit ICCTransformSet(PMPool& pool) : copy_(pool, PMFlag::kEngine) {}

  // The header has been validated. Named-colour, device-link and abstract profiles are refused.
  ICCStatus ICCProfileOpen(const RMProfileSource& source, const ICCHeader& header,
                           Reversal reversal = Reversal::kAllowed);

  // Null with kOk when the profile has no way in that direction. Intents that use the same tags get the same transform.
  ICCStatus GetTransform(ICCDirection direction, ICCIntent intent, const ICCTransform*& transform);

 private:
  ICCStatus Load(const RMProfileSource& source, const ICCHeader& header);
  ICCStatus CheckDirection(ICCDirection direction) const;
  ICCIntent FirstEquivalent(ICCDirection direction, ICCIntent intent) const;

  PoolVector<uint8_t> copy_;  // empty for a built-in profile
  ICCProfile profile_;
  bool oneWay_ = false;
  PoolPtr<ICCTransform> transforms_[2][kICCIntentCount];
  const ICCTransform* served_[2][kICCIntentCount] = {};
};

}  // namespace inkcount
