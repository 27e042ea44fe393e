// From a profile's tags to the stages of a transform. Building allocates nothing and touches no table, so it is also
// the way to find out whether a profile is sound.
#pragma once

#include <optional>

#include "xpsrip/base/bytes.h"
#include "xpsrip/ccm/icc/status.h"
#include "xpsrip/ccm/icc/tags.h"
#include "xpsrip/ccm/icc/transform.h"

namespace inkcount {

// Whether the profile's class may be used in that direction and has all the tags that it requires.
ICCStatus ICCRequiredTagsCheck(const ICCProfile& profile, ICCDirection direction);

// The lookup-table tag that serves an intent: its own, or else the perceptual one. Absolute colorimetric is served by
// the relative colorimetric tag.
std::optional<Bytes> ICCTagsForIntent(const ICCProfile& profile, ICCDirection direction, ICCIntent intent);

// Lookup tables in either direction outrank tone curves.
bool ICCUsesTables(const ICCProfile& profile);

// Fills an empty transform, by the builder that the profile's tags call for.
ICCStatus ICCBuildTransform(const ICCProfile& profile, ICCIntent intent, ICCTransform& transform);

// Gives the transform the profile's named colours, or else its colorants, and no stage.
ICCStatus ICCBuildNamedColorTransform(const ICCProfile& profile, ICCTransform& transform);

}  // namespace inkcount
