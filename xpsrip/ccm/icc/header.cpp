/*
 * Reads the fixed header of a profile, grades its plausibility and finds an identifier for the
 * whole profile. ICCHeaderRead decodes the big-endian fields without judging them;
 * ICCHeaderValidate then grades them from the struct alone. ICCProfileID takes a header read
 * earlier from the same source and reads the source again only if it has to compute a digest.
 */
#include "xpsrip/ccm/icc/header.h"

#include <algorithm>
#include <initializer_list>

namespace inkcount {
namespace {

constexpr size_t kSizeOffset = 0;
constexpr size_t kVersionOffset = 8;
constexpr size_t kDeviceClassOffset = 12;
constexpr size_t kDataSpaceOffset = 16;
constexpr size_t kConnectionSpaceOffset = 20;
constexpr size_t kFileSignatureOffset = 36;
constexpr size_t kPlatformOffset = 40;
constexpr size_t kFlagsOffset = 44;
constexpr size_t kIntentOffset = 64;
constexpr size_t kIlluminantOffset = 68;
constexpr size_t kProfileIdOffset = 84;
constexpr size_t kReservedOffset = 100;

template <typename T>
bool IsOneOf(T value, std::initializer_list<T> candidates) {
  return std::find(candidates.begin(), candidates.end(), value) != candidates.end();
}

bool HasKnownSignatures(const ICCHeader& header) {
  using enum ICCDeviceClass;
  // A device link joins two device spaces, so its connection space is exempt from having to be XYZ
  // or Lab.
  return IsOneOf(header.deviceClass, {kInput, kDisplay, kOutput, kLink, kColorSpace, kAbstract, kNamedColor}) &&
         ICCChannelCount(header.dataSpace) != 0 &&
         (header.deviceClass == kLink || IsOneOf(header.connectionSpace, {ICCSpace::kXYZ, ICCSpace::kLab})) &&
         header.fileSignature == FourCC("acsp");
}

bool IsKnownPlatform(uint32_t platform) {
  return IsOneOf(platform, {0u, FourCC("APPL"), FourCC("MSFT"), FourCC("SGI "), FourCC("SUNW"), FourCC("TGNT")});
}

bool IsD50(const ICCTriple& xyz) {
  // The header stores s15.16 numbers, where D50's X is 63190 / 65536 = 0.964203. X and Z may
  // differ from their nominal values by 0.0002, about 13 steps of that format, but Y must be
  // exactly 1.
  return xyz[0] >= 0.964003 && xyz[0] <= 0.964403 && xyz[1] == 1 && xyz[2] >= 0.824705 && xyz[2] <= 0.825105;
}

// The ID field has to be zero in the digested bytes as well. It is, because ICCProfileID returns a
// non-zero ID before it gets here.
bool DigestProfile(const RMProfileSource& source, size_t size, MD5& md5) {
  std::array<uint8_t, 1024> chunk;
  for (size_t offset = 0; offset < size; offset += chunk.size()) {
    // The last part is cut to what remains: 2500 bytes are read as 1024, 1024 and 452.
    const MutableBytes part(chunk.data(), std::min(chunk.size(), size - offset));
    if (!source.Read(offset, part)) return false;
    if (offset == 0) {  // What may change when a profile is embedded does not count.
      // Both fields lie within the first chunk, so patching the buffer after the first read is
      // enough, and the source itself stays unchanged.
      std::fill_n(&chunk[kFlagsOffset], sizeof(uint32_t), 0);
      std::fill_n(&chunk[kIntentOffset], sizeof(uint32_t), 0);
    }
    md5.Update(part);
  }
  return true;
}

}  // namespace

std::optional<ICCHeader> ICCHeaderRead(const RMProfileSource& source) {
  std::array<uint8_t, kICCHeaderSize> bytes;
  if (!source.WhileOpen([&] { return source.Read(0, bytes); })) return std::nullopt;

  auto word = [&](size_t offset) { return LoadBigEndian<uint32_t>(&bytes[offset]); };
  ICCHeader header;
  header.size = word(kSizeOffset);
  header.version = word(kVersionOffset);
  header.deviceClass = ICCDeviceClass{word(kDeviceClassOffset)};
  header.dataSpace = ICCSpace{word(kDataSpaceOffset)};
  header.connectionSpace = ICCSpace{word(kConnectionSpaceOffset)};
  header.fileSignature = word(kFileSignatureOffset);
  header.platform = word(kPlatformOffset);
  header.intent = ICCIntent{word(kIntentOffset)};
  for (size_t i = 0; i < 3; ++i) header.illuminant[i] = ICCLoadFixed(&bytes[kIlluminantOffset + 4 * i]);
  std::copy_n(&bytes[kProfileIdOffset], header.profileId.size(), header.profileId.begin());
  header.reservedIsZero = std::all_of(bytes.begin() + kReservedOffset, bytes.end(), [](uint8_t b) { return b == 0; });
  return header;
}

ICCHeaderQuality ICCHeaderValidate(const ICCHeader& header, std::optional<size_t> expectedSize) {
  using enum ICCHeaderQuality;
  // With an expected size the header must state exactly that; without one, any size but 0 passes.
  if (expectedSize ? header.size != *expectedSize : header.size == 0) return kInvalid;
  if (!HasKnownSignatures(header)) return kInvalid;
  if (!IsKnownPlatform(header.platform)) return kAcceptable;
  if (header.intent > ICCIntent::kAbsolute) return kInvalid;
  return IsD50(header.illuminant) && header.reservedIsZero ? kGood : kAcceptable;
}

std::optional<MD5Digest> ICCProfileID(const RMProfileSource& source, const ICCHeader& header) {
  // Checked before the stored ID is considered, so a truncated profile gets no identifier even if
  // its header carries one.
  if (header.size > source.size()) return std::nullopt;
  if (header.profileId != MD5Digest{}) return header.profileId;
  MD5 md5;
  if (!source.WhileOpen([&] { return DigestProfile(source, header.size, md5); })) return std::nullopt;
  return md5.Finish();
}

}  // namespace inkcount
