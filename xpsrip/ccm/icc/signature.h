// The four-character codes of the ICC format, as the numbers that their big-endian bytes spell.
#pragma once

#include <cstdint>

namespace inkcount {

constexpr uint32_t FourCC(const char (&code)[5]) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(code[i]);
  return value;
}

// A data colour space or connection space. "2CLR" to "FCLR" are values too, see ICCColorantSpace.
enum class ICCSpace : uint32_t {
  kNone = 0xFFFFFFFF,
  kXYZ = FourCC("XYZ "),
  kLab = FourCC("Lab "),
  kLuv = FourCC("Luv "),
  kYCbCr = FourCC("YCbr"),
  kYxy = FourCC("Yxy "),
  kRGB = FourCC("RGB "),
  kGray = FourCC("GRAY"),
  kHSV = FourCC("HSV "),
  kHLS = FourCC("HLS "),
  kCMYK = FourCC("CMYK"),
  kCMY = FourCC("CMY "),
};

enum class ICCDeviceClass : uint32_t {
  kInput = FourCC("scnr"),
  kDisplay = FourCC("mntr"),
  kOutput = FourCC("prtr"),
  kLink = FourCC("link"),
  kColorSpace = FourCC("spac"),
  kAbstract = FourCC("abst"),
  kNamedColor = FourCC("nmcl"),
};

enum class ICCIntent : uint32_t { kPerceptual = 0, kRelative = 1, kSaturation = 2, kAbsolute = 3 };
inline constexpr int kICCIntentCount = 4;

// The most channels that a colour may have anywhere in the colour layer.
inline constexpr int kMaxColorChannels = 8;

// The space of 2 to 15 unnamed colorants.
constexpr ICCSpace ICCColorantSpace(int colorants) {
  return static_cast<ICCSpace>(static_cast<uint32_t>("0123456789ABCDEF"[colorants]) << 24 | FourCC("\0CLR"));
}

// 0 for a signature that names no colour space.
constexpr int ICCChannelCount(ICCSpace space) {
  using enum ICCSpace;
  if (space == kGray) return 1;
  if (space == kCMYK) return 4;
  const ICCSpace threeChannels[] = {kXYZ, kLab, kLuv, kYCbCr, kYxy, kRGB, kHSV, kHLS, kCMY};
  for (ICCSpace candidate : threeChannels) {
    if (space == candidate) return 3;
  }
  for (int colorants = 2; colorants <= 15; ++colorants) {
    if (space == ICCColorantSpace(colorants)) return colorants;
  }
  return 0;
}

}  // namespace inkcount
