/*
 * Relates colour-space ids, pixel formats, ICC signatures and intents through constant tables and
 * switches. Lookups by id read kFamilies; a format is turned first into its model, then into a
 * basic family, and then into that family's signature.
 */
#include "xpsrip/ccm/color_types.h"

#include <array>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <iterator>

namespace inkcount {
namespace {

struct Family {
  int components = 0;
  // The two counts can differ: id 29 has one component and three channels, and ids 34 to 36 have
  // components but no channels.
  int channels = 0;
  ICCSpace signature = ICCSpace::kNone;
  bool additive = false;
};

constexpr auto kFamilies = [] {
  using enum ICCSpace;
  // Ids 0, 15, 37 and 38 are in no list below and keep the empty family, whose zero components
  // mark an unknown space.
  std::array<Family, ToNumber(RMColorSpaceId::kProfile)> families{};
  auto define = [&](std::initializer_list<int> ids, const Family& family) {
    for (int id : ids) families[id] = family;
  };
  define({1, 39, 40}, {1, 1, kGray, true});
  define({2, 16, 17, 20, 28, 31, 32, 41, 42, 43}, {3, 3, kRGB, true});
  define({3}, {3, 3, kCMY, false});
  define({4}, {4, 4, kCMYK, true});
  define({5, 44}, {4, 4, kCMYK, false});
  define({6}, {3, 3, kHSV, true});
  define({7}, {1, 1, kGray, false});
  define({8, 9, 10, 11, 12, 13, 14}, {1, 1, kNone, false});
  define({18, 33}, {3, 3, kLab, true});
  define({19, 23, 27}, {3, 3, kNone, true});
  define({21, 22}, {1, 1, kNone, true});
  define({24}, {3, 3, kXYZ, true});
  define({25}, {3, 3, kNone, false});
  define({26}, {4, 4, kNone, false});
  define({29}, {1, 3, kGray, true});
  define({30}, {3, 3, kYCbCr, true});
  define({34}, {1, 0, kNone, true});
  define({35}, {3, 0, kNone, true});
  define({36}, {4, 0, kNone, false});
  return families;
}();

// Ids from 45 up, registered ones included, fall back to entry 0, the empty family.
const Family& FamilyOf(RMColorSpaceId id) { return kFamilies[ToNumber(id) < kFamilies.size() ? ToNumber(id) : 0]; }

// Zero has no bit set, so it is refused along with depths such as 3 or 24.
bool IsDepthUpTo(int bits, int most) { return bits <= most && std::has_single_bit(static_cast<unsigned>(bits)); }

// Components of less than a byte lie in planes of their own.
ColorFormat NaturalFormat(int components, int bits, bool additive) {
  // Only an interleaved format counts the whole pixel: four components of 8 bits give 32 bits per
  // pixel, while four of 2 bits give 2, the share of one plane.
  const bool interleaved = components > 1 && bits >= 8;
  return MakeColorFormat({components, bits, interleaved ? components * bits : bits, additive, interleaved});
}

}  // namespace

int RMSpaceComponentCount(RMColorSpaceId id) { return FamilyOf(id).components; }
int RMSpaceChannelCount(RMColorSpaceId id) { return FamilyOf(id).channels; }
ICCSpace RMSpaceSignature(RMColorSpaceId id) { return FamilyOf(id).signature; }

ColorFormat RMPixelFormatFromSpace(RMColorSpaceId id, int bits) {
  const Family& family = FamilyOf(id);
  if (family.components == 0 || !IsDepthUpTo(bits, 32)) return ColorFormat::kK1;
  return NaturalFormat(family.components, bits, family.additive);
}

ColorFormat RMFormatFromICCSpace(ICCSpace space, int bits) {
  const int channels = ICCChannelCount(space);
  if (channels == 0 || channels > kMaxColorChannels || !IsDepthUpTo(bits, 16)) return ColorFormat::kNone;
  if (channels == 2) {
    return MakeColorFormat({.components = 2,
                            .bitsPerComponent = bits,
                            .bitsPerPixel = bits == 8 ? 16 : 32,
                            .additive = true,
                            .interleaved = true});
  }
  // Gray counts as ink here, so a gray profile gives a black format, whereas the family kBasicGray
  // gives an additive one.
  const bool ink = space == ICCSpace::kGray || space == ICCSpace::kCMY || space == ICCSpace::kCMYK;
  return NaturalFormat(channels, bits, !ink);
}

RMColorModel RMModelKeyValue(ColorFormat format) {
  using enum RMColorModel;
  switch (ComponentCount(format)) {
    case 1: return IsAdditive(format) ? kGray : kBlack;
    case 3: return IsAdditive(format) ? kRGB : kCMY;
    case 4: return IsAdditive(format) ? kAdditive4 : kCMYK;
    default: return kNone;
  }
}

RMColorSpaceId RMFormatModel(ColorFormat format) {
  using enum RMColorSpaceId;
  // Indexed by the value of RMColorModel, so the order must follow that enum.
  constexpr RMColorSpaceId kByModel[] = {kUnknownModel, kBasicGray,      kBasicBlack, kBasicRGB,
                                         kBasicCMY,     kBasicAdditive4, kBasicCMYK};
  return kByModel[ToNumber(RMModelKeyValue(format))];
}

// A format without a model becomes kUnknownModel, which lies outside the family table and so gives
// kNone.
ICCSpace RMFormatSignature(ColorFormat format) { return RMSpaceSignature(RMFormatModel(format)); }

ICCIntent RMIntentToICC(RMIntent validIntent) {
  switch (validIntent) {
    case RMIntent::kAbsoluteColorimetric: return ICCIntent::kAbsolute;
    case RMIntent::kSaturation: return ICCIntent::kSaturation;
    case RMIntent::kPerceptual: return ICCIntent::kPerceptual;
    default: return ICCIntent::kRelative;
  }
}

RMIntent RMIntentFromICC(ICCIntent intent) {
  switch (intent) {
    case ICCIntent::kPerceptual: return RMIntent::kPerceptual;
    case ICCIntent::kRelative: return RMIntent::kRelativeColorimetric;
    case ICCIntent::kSaturation: return RMIntent::kSaturation;
    case ICCIntent::kAbsolute: return RMIntent::kAbsoluteColorimetric;
  }
  return RMIntent::kNone;
}

int RMResolutionClass(float dotsPerInch) {
  // The position is the class, so an entry inserted in the middle would renumber those after it
  // and put kRMResolutionClass600 out of step. At 599.6 dots per inch, 600 is within half a dot
  // and gives 7.
  constexpr float kResolutions[] = {0, 75, 150, 196, 200, 203, 300, 600, 1200, 1600, 1800, 2400};
  for (int i = 0; i < std::ssize(kResolutions); ++i) {
    if (std::abs(dotsPerInch - kResolutions[i]) <= 0.5f) return i;
  }
  return 0;
}

}  // namespace inkcount
