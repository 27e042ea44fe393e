// The seven built-in profiles.
#pragma once

#include "tablegen/color/press_model.h"
#include "tablegen/color/profile_writer.h"

namespace inkcount {

Blob GrayProfile();
Blob BlackReferenceProfile();
Blob SRGBProfile();
Blob SCMYProfile();

enum class BlackInk { kPure, kProcess };

// `paper` is the XYZ of the unprinted sheet.
Blob SWOPProfile(std::string_view description, const PressModel& press, const Vector3& paper, BlackInk black);

}  // namespace inkcount
