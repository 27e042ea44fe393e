// The colour layer's vocabulary: colour-space ids, roles, intents and object classes, and the stateless tables that
// relate them to pixel formats and ICC signatures.
#pragma once

#include <cstdint>

#include "xpsrip/base/color_format.h"
#include "xpsrip/base/status.h"
#include "xpsrip/ccm/icc/signature.h"

namespace inkcount {

// 1 to 44 are families of spaces (only those that are used have a name); 257 to 65534 are handed out at run time, one
// to each pair of a profile and an intent that is in use.
enum class RMColorSpaceId : uint32_t {
  kNone = 0,
  kBasicGray = 1,
  kBasicRGB = 2,
  kBasicCMY = 3,
  kBasicAdditive4 = 4,
  kBasicCMYK = 5,
  kBasicHSV = 6,
  kBasicBlack = 7,
  kLastBasic = 15,
  kLab = 18,
  kXYZ = 24,
  kDeviceGray = 39,
  kLinearGray = 40,
  kSRGB = 41,
  kScRGB = 42,
  kDeviceRGB = 43,
  kDeviceCMYK = 44,
  kProfile = 45,         // described by a profile that is not registered yet
  kDeviceDefault = 254,  // the output space that the configuration chooses
  kUnknownModel = 255,
  kFirstRegistered = 257,
  kLastRegistered = 65534,
};

// The part that a colour space plays in a context (its "space type").
enum class RMRole : uint32_t { kNone = 0, kSource = 2, kComparison = 4, kBlend = 8, kOutput = 16 };

// The kinds of resource that a context needs. The first four are the colour spaces of the four roles.
enum class RMKind : uint8_t {
  kNone = 0,
  kSource = 1,
  kComparison = 2,
  kBlend = 3,
  kOutput = 4,
  kReserved = 5,
  kClassTable = 6,     // one 256-entry table for the device
  kGroupTable = 7,     // likewise
  kColorantTable = 8,  // one 256-entry table per colorant
  kScreens = 9,        // one halftone screen per colorant, below 8 bits only
};

// 1, 2 and 7 are valid too and act as relative colorimetric.
enum class RMIntent : uint32_t {
  kNone = 0,
  kAbsoluteColorimetric = 3,
  kRelativeColorimetric = 4,
  kSaturation = 5,
  kPerceptual = 6,
};

// What is being drawn; the values are also the display list's object kinds.
enum class RMObjectClass : uint8_t {
  kNone = 0,
  kText = 1,
  kGraphics = 2,
  kImage = 3,
  kGraphics4 = 4,  // 4 and 5 are treated as graphics
  kGraphics5 = 5,
  kBlendedImage = 6,  // pixels that transparency made partial
  kPage = 7,
};

// What the pixels of a format mean. The values are those of the selection key.
enum class RMColorModel : uint8_t { kNone = 0, kGray = 1, kBlack = 2, kRGB = 3, kCMY = 4, kAdditive4 = 5, kCMYK = 6 };

constexpr bool RMIsBasicSpace(RMColorSpaceId id) {
  return id >= RMColorSpaceId::kBasicGray && id <= RMColorSpaceId::kLastBasic;
}
constexpr bool RMIsBuiltInSpace(RMColorSpaceId id) {
  return id == RMColorSpaceId::kLab || id == RMColorSpaceId::kSRGB || id == RMColorSpaceId::kScRGB;
}
constexpr bool RMIsDynamicColorSpace(RMColorSpaceId id) {
  return id >= RMColorSpaceId::kFirstRegistered && id <= RMColorSpaceId::kLastRegistered;
}
constexpr bool RMIsSpaceKind(RMKind kind) { return kind >= RMKind::kSource && kind <= RMKind::kOutput; }
constexpr bool RMIsColorantKind(RMKind kind) { return kind >= RMKind::kClassTable && kind <= RMKind::kScreens; }

// `kind` is one of the three tables or the screens.
constexpr int RMColorantKindIndex(RMKind kind) { return ToNumber(kind) - ToNumber(RMKind::kClassTable); }

// kNone unless `role` is one of the four.
constexpr RMKind RMKindFromRole(RMRole role) {
  switch (role) {
    case RMRole::kSource: return RMKind::kSource;
    case RMRole::kComparison: return RMKind::kComparison;
    case RMRole::kBlend: return RMKind::kBlend;
    case RMRole::kOutput: return RMKind::kOutput;
    default: return RMKind::kNone;
  }
}
constexpr bool RMIsRole(RMRole role) { return RMKindFromRole(role) != RMKind::kNone; }

// `kind` is one of the four spaces.
constexpr RMRole RMRoleFromKind(RMKind kind) { return static_cast<RMRole>(1 << ToNumber(kind)); }

// Facts about a family; 0 or kNone for every other id.
int RMSpaceComponentCount(RMColorSpaceId id);
int RMSpaceChannelCount(RMColorSpaceId id);  // as the display list counts them
ICCSpace RMSpaceSignature(RMColorSpaceId id);

// The pixel format of a family at 1, 2, 4, 8, 16 or 32 bits per component; one-bit black for anything else.
ColorFormat RMPixelFormatFromSpace(RMColorSpaceId id, int bits);
// The pixel format of a profile's data colour space at 1, 2, 4, 8 or 16 bits; the no-format value for anything else.
ColorFormat RMFormatFromICCSpace(ICCSpace space, int bits);

RMColorModel RMModelKeyValue(ColorFormat format);
RMColorSpaceId RMFormatModel(ColorFormat format);  // the basic family of that model, or kUnknownModel
ICCSpace RMFormatSignature(ColorFormat format);

constexpr bool RMIsIntent(RMIntent intent) { return intent >= RMIntent{1} && intent <= RMIntent{7}; }
ICCIntent RMIntentToICC(RMIntent validIntent);
RMIntent RMIntentFromICC(ICCIntent intent);  // kNone for a number that is no intent

// 1 to 11 for the common resolutions from 75 to 2400 dots per inch, 0 for any other.
int RMResolutionClass(float dotsPerInch);
inline constexpr int kRMResolutionClass600 = 7;

}  // namespace inkcount
