/*
 * Finds tags in a profile's table and decodes the simple ones straight from its big-endian bytes.
 * ICCTagTableRead must succeed first, since lookups walk the entries it stores. A lookup yields a
 * slice of the profile, which a reader passes through ICCTagCheck before touching its contents.
 * The colour table keeps such a slice too and decodes an entry each time it is indexed.
 */
#include "xpsrip/ccm/icc/tags.h"

#include <algorithm>

#include "xpsrip/base/checked.h"

namespace inkcount {
namespace {

constexpr size_t kTagEntrySize = 12;
constexpr uint32_t kMaxTags = 512;

}  // namespace

ICCStatus ICCProfile::ICCTagTableRead(const ICCHeader& header, Bytes data) {
  constexpr size_t kEntriesOffset = kICCHeaderSize + sizeof(uint32_t);
  if (data.size() < kEntriesOffset) return ICCStatus::kReadFailed;
  const uint32_t count = LoadBigEndian<uint32_t>(&data[kICCHeaderSize]);
  if (count < 1 || count > kMaxTags) return ICCStatus::kBadTagCount;
  // The cap on count keeps this product small, at most 512 * 12 = 6144 bytes.
  const std::optional<Bytes> entries = Slice(data, kEntriesOffset, count * kTagEntrySize);
  if (!entries) return ICCStatus::kReadFailed;

  // Nothing is stored until the checks have passed, so a refused table leaves the profile as it
  // was.
  header_ = header;
  data_ = data;
  entries_ = *entries;
  return ICCStatus::kOk;
}

std::optional<Bytes> ICCProfile::ICCTagFind(ICCTag tag) const {
  for (size_t at = 0; at < entries_.size(); at += kTagEntrySize) {
    auto word = [&](size_t index) { return LoadBigEndian<uint32_t>(&entries_[at + 4 * index]); };
    if (ICCTag{word(0)} == tag) return Slice(data_, word(1), word(2)).value_or(Bytes());
  }
  return std::nullopt;
}

ICCStatus ICCTagCheck(Bytes tag, size_t minimumSize) {
  // The preamble is the least size even when a caller asks for less, because the reserved word at
  // byte 4 is read next.
  if (tag.size() < std::max(minimumSize, kICCTagPreambleSize)) return ICCStatus::kReadFailed;
  return LoadBigEndian<uint32_t>(&tag[4]) == 0 ? ICCStatus::kOk : ICCStatus::kReservedNotZero;
}

ICCStatus ICCXYZTagRead(Bytes tag, ICCTriple& xyz) {
  constexpr size_t kNumberSize = 12;
  RETURN_IF_FAILED(ICCTagCheck(tag, kICCTagPreambleSize));
  // Whole numbers are counted, so trailing padding is tolerated: tags of 20 to 31 bytes pass,
  // while 32 bytes hold two numbers and fail.
  if ((tag.size() - kICCTagPreambleSize) / kNumberSize != 1) return ICCStatus::kBadXYZ;
  for (size_t i = 0; i < 3; ++i) xyz[i] = ICCLoadFixed(&tag[kICCTagPreambleSize + 4 * i]);
  return ICCStatus::kOk;
}

ICCStatus ICCColorantsRead(const ICCProfile& profile, ICCMatrix& matrix) {
  constexpr ICCTag kColumns[] = {ICCTag::kRedColorant, ICCTag::kGreenColorant, ICCTag::kBlueColorant};
  for (int column = 0; column < 3; ++column) {
    ICCTriple xyz;
    RETURN_IF_FAILED(ICCXYZTagRead(profile[kColumns[column]], xyz));
    for (int row = 0; row < 3; ++row) {
      // A component above 1 refuses the profile, but a negative one is raised to 0. Rows are X, Y
      // and Z, so green's Y lands at index 3 * 1 + 1 = 4.
      if (xyz[row] > 1) return ICCStatus::kBadXYZ;
      matrix[3 * row + column] = std::max(xyz[row], 0.0f);
    }
  }
  return ICCStatus::kOk;
}

ICCNamedColorTable::Color ICCNamedColorTable::operator[](size_t index) const {
  const Bytes entry = entries_.subspan(index * entrySize_, entrySize_);
  auto value = [&](size_t i) { return LoadBigEndian<uint16_t>(&entry[kNameSize + 2 * i]); };

  Color color;
  color.name = AsText(entry.first(kNameSize));
  color.name = color.name.substr(0, color.name.find('\0'));
  // Stretches the tag's own full scale to 65535. With 0xFF00, 0x8000 becomes 0x8080, and anything
  // above 0xFF00 saturates. The largest product, 0xFFFF * 0xFFFF, still fits in 32 bits.
  for (size_t i = 0; i < 3; ++i) color.connectionValues[i] = SaturateCast<uint16_t>(value(i) * 0xFFFFu / fullScale_);
  const size_t deviceCount = (entrySize_ - kBareEntrySize) / 2;
  // An entry of 46 bytes has (46 - 38) / 2 = 4 device values. With more than kMaxColorChannels the
  // count stays 0, and the entry gives only its name and connection values.
  if (deviceCount <= kMaxColorChannels) color.deviceCount = static_cast<int>(deviceCount);
  for (int i = 0; i < color.deviceCount; ++i) color.deviceValues[i] = value(3 + i);
  return color;
}

ICCStatus ICCNamedColorTable::ICCNcl2TagRead(Bytes tag) {
  constexpr size_t kCountOffset = 12, kDeviceCountOffset = 16, kEntriesOffset = 84;
  RETURN_IF_FAILED(ICCTagCheck(tag, kEntriesOffset));
  const size_t entrySize = SizeSum(kBareEntrySize, SizeProduct(2, LoadBigEndian<uint32_t>(&tag[kDeviceCountOffset])));
  const auto entries = Slice(tag, kEntriesOffset, SizeProduct(LoadBigEndian<uint32_t>(&tag[kCountOffset]), entrySize));
  if (!entries) return ICCStatus::kReadFailed;
  entries_ = *entries;
  entrySize_ = entrySize;
  fullScale_ = 0xFF00;
  return ICCStatus::kOk;
}

ICCStatus ICCNamedColorTable::ICCClrtTagRead(Bytes tag, int channels) {
  constexpr size_t kEntriesOffset = 12;
  if (tag.size() <= kEntriesOffset) return ICCStatus::kMissingTable;
  RETURN_IF_FAILED(ICCTagCheck(tag, kEntriesOffset));
  const size_t count = LoadBigEndian<uint32_t>(&tag[kICCTagPreambleSize]);
  if (count > static_cast<size_t>(channels)) return ICCStatus::kMissingTable;
  *this = {};
  // A tag shorter than its count claims is cut at its end, and size() then leaves out a partial
  // last entry: 86 bytes make 2 entries of 38.
  entries_ = tag.subspan(kEntriesOffset, std::min(count * kBareEntrySize, tag.size() - kEntriesOffset));
  return ICCStatus::kOk;
}

}  // namespace inkcount
