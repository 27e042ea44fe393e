// The 128-byte header of an ICC profile, its plausibility check and the profile's identifier.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "xpsrip/ccm/icc/md5.h"
#include "xpsrip/ccm/icc/pcs.h"
#include "xpsrip/ccm/icc/profile_source.h"
#include "xpsrip/ccm/icc/signature.h"

namespace inkcount {

inline constexpr size_t kICCHeaderSize = 128;

// The fields that anything depends on, exactly as the file has them.
struct ICCHeader {
  uint32_t size = 0;
  uint32_t version = 0;
  ICCDeviceClass deviceClass{};
  ICCSpace dataSpace = ICCSpace::kNone;
  ICCSpace connectionSpace = ICCSpace::kNone;
  uint32_t fileSignature = 0;
  uint32_t platform = 0;
  ICCIntent intent{};
  ICCTriple illuminant{};
  MD5Digest profileId{};
  bool reservedIsZero = true;
};

enum class ICCHeaderQuality { kGood = 0, kAcceptable = 1, kInvalid = 2 };

// Nothing when the source fails or is too short.
std::optional<ICCHeader> ICCHeaderRead(const RMProfileSource& source);

ICCHeaderQuality ICCHeaderValidate(const ICCHeader& header, std::optional<size_t> expectedSize = std::nullopt);

// The identifier in the header or, when that is zero, the digest that belongs there. Nothing when the source fails or
// is shorter than the header claims. Anybody can write any identifier into a header, so equal identifiers must never
// be taken to promise equal shapes.
std::optional<MD5Digest> ICCProfileID(const RMProfileSource& source, const ICCHeader& header);

}  // namespace inkcount
