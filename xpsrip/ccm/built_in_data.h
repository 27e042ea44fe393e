// The profiles and screens that tablegen/color computes at build time.
#pragma once

#include "xpsrip/base/bytes.h"
#include "xpsrip/ccm/request.h"

namespace inkcount {

// Complete ICC profiles, each with its ID. All keep white exact under the relative intents, since a paper that came
// out as 254 would count as covered; the first four keep black exact too.
extern const Bytes kGrayProfile;            // the sRGB tone curve
extern const Bytes kBlackReferenceProfile;  // ink as inverted L*
extern const Bytes kSRGBProfile;
extern const Bytes kSCMYProfile;  // inverted sRGB
extern const Bytes kSWOPInputProfile;
extern const Bytes kSWOPPureBlackProfile;  // prints grays with black ink alone
extern const Bytes kSWOPProcessBlackProfile;

// Clustered dots, from fine to coarse.
extern const RMScreenSet kTextScreens;
extern const RMScreenSet kGraphicsScreens;
extern const RMScreenSet kImageScreens;

}  // namespace inkcount
