// A profile's tag table and its simple tag types. Everything here is a view of the profile's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "xpsrip/base/bytes.h"
#include "xpsrip/ccm/icc/header.h"
#include "xpsrip/ccm/icc/pcs.h"
#include "xpsrip/ccm/icc/signature.h"
#include "xpsrip/ccm/icc/status.h"

namespace inkcount {

enum class ICCTag : uint32_t {
  kDescription = FourCC("desc"),
  kCopyright = FourCC("cprt"),
  kMediaWhite = FourCC("wtpt"),
  kGrayCurve = FourCC("kTRC"),
  kRedCurve = FourCC("rTRC"),
  kGreenCurve = FourCC("gTRC"),
  kBlueCurve = FourCC("bTRC"),
  kRedColorant = FourCC("rXYZ"),
  kGreenColorant = FourCC("gXYZ"),
  kBlueColorant = FourCC("bXYZ"),
  kAToB0 = FourCC("A2B0"),
  kAToB1 = FourCC("A2B1"),
  kAToB2 = FourCC("A2B2"),
  kBToA0 = FourCC("B2A0"),
  kBToA1 = FourCC("B2A1"),
  kBToA2 = FourCC("B2A2"),
  kGamut = FourCC("gamt"),
  kColorantTable = FourCC("clrt"),
  kNamedColors = FourCC("ncl2"),
};

// A profile whose tag table is known to lie inside it. Each tag is bounded when it is looked up.
class ICCProfile {
 public:
  const ICCHeader& header() const { return header_; }

  // The first tag of that signature. One that reaches beyond the profile is present but empty, which no reader takes.
  std::optional<Bytes> ICCTagFind(ICCTag tag) const;
  bool Has(ICCTag tag) const { return ICCTagFind(tag).has_value(); }
  // Empty when the tag is missing.
  Bytes operator[](ICCTag tag) const { return ICCTagFind(tag).value_or(Bytes()); }

  // `data` is the whole profile, and must outlive this object.
  ICCStatus ICCTagTableRead(const ICCHeader& header, Bytes data);

 private:
  ICCHeader header_;
  Bytes data_;
  Bytes entries_;
};

// Every tag starts with its type and four zero bytes; `minimumSize` counts them.
inline constexpr size_t kICCTagPreambleSize = 8;
ICCStatus ICCTagCheck(Bytes tag, size_t minimumSize);
inline uint32_t ICCTagType(Bytes checkedTag) { return LoadBigEndian<uint32_t>(checkedTag.data()); }

ICCStatus ICCXYZTagRead(Bytes tag, ICCTriple& xyz);
// The red, green and blue colorants as the columns of a matrix.
ICCStatus ICCColorantsRead(const ICCProfile& profile, ICCMatrix& matrix);

// The named colours of an "ncl2" tag, or the colorants of a "clrt" tag.
class ICCNamedColorTable {
 public:
  struct Color {
    std::string_view name;
    std::array<uint16_t, 3> connectionValues{};  // 65535 is full scale
    int deviceCount = 0;
    std::array<uint16_t, kMaxColorChannels> deviceValues{};
  };

  size_t size() const { return entries_.size() / entrySize_; }
  Color operator[](size_t index) const;

  ICCStatus ICCNcl2TagRead(Bytes tag);
  ICCStatus ICCClrtTagRead(Bytes tag, int channels);

 private:
  static constexpr size_t kNameSize = 32;
  static constexpr size_t kBareEntrySize = kNameSize + 3 * sizeof(uint16_t);

  Bytes entries_;
  size_t entrySize_ = kBareEntrySize;
  uint32_t fullScale_ = 0xFFFF;
};

}  // namespace inkcount
