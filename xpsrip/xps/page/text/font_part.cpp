#include "xpsrip/xps/page/text/font_part.h"

#include <algorithm>
#include <array>

#include "xpsrip/base/ascii.h"
#include "xpsrip/freetype2/wansung.h"
#include "xpsrip/xps/markup/value_parsers.h"
#include "xpsrip/xps/opc/content_types.h"
#include "xpsrip/xps/package/directory.h"

namespace inkcount {
namespace {

using Guid = std::array<uint8_t, 16>;
constexpr size_t kObfuscatedBytes = 32;

// The layout of an SFNT file's table directory, and of its cmap table.
constexpr uint16_t kTrueTypeMajorVersion = 1;
constexpr size_t kDirectoryHeaderBytes = 12, kTableCountAt = 4;
constexpr size_t kTableRecordBytes = 16, kTableOffsetAt = 8;
constexpr size_t kCmapHeaderBytes = 4, kSubtableCountAt = 2;
constexpr size_t kEncodingRecordBytes = 8;

// The bytes of the GUID in the last segment of the name, in the order of their digits.
std::optional<Guid> GuidOfPart(std::string_view partName) {
  constexpr std::string_view kForm = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
  const std::string_view segment = partName.substr(partName.rfind('/') + 1);
  const std::string_view stem = segment.substr(0, segment.find('.'));
  if (stem.size() != kForm.size()) return std::nullopt;
  Guid guid{};
  for (size_t i = 0, digits = 0; i < kForm.size(); ++i) {
    if (kForm[i] == '-' && stem[i] == '-') continue;
    const int digit = HexDigitValue(stem[i]);
    if (kForm[i] == '-' || digit < 0) return std::nullopt;
    uint8_t& byte = guid[digits++ / 2];
    byte = static_cast<uint8_t>(byte << 4 | digit);
  }
  return guid;
}

// The encoding records of the cmap table; none when anything on the way there lies outside the font.
Bytes EncodingRecords(Bytes font) {
  if (font.size() < kDirectoryHeaderBytes || LoadBigEndian<uint16_t>(font.data()) != kTrueTypeMajorVersion) return {};
  const size_t tableCount = LoadBigEndian<uint16_t>(&font[kTableCountAt]);
  for (size_t i = 0; i < tableCount; ++i) {
    const std::optional<Bytes> record = Slice(font, kDirectoryHeaderBytes + i * kTableRecordBytes, kTableRecordBytes);
    if (!record) return {};
    if (!AsText(*record).starts_with("cmap")) continue;
    const uint64_t table = LoadBigEndian<uint32_t>(record->data() + kTableOffsetAt);
    const std::optional<Bytes> header = Slice(font, table, kCmapHeaderBytes);
    if (!header) return {};
    const size_t count = LoadBigEndian<uint16_t>(header->data() + kSubtableCountAt);
    return Slice(font, table + kCmapHeaderBytes, count * kEncodingRecordBytes).value_or(Bytes());
  }
  return {};
}

XPSCmapEncoding EncodingAt(const uint8_t* record) {
  return {LoadBigEndian<uint16_t>(record), LoadBigEndian<uint16_t>(record + sizeof(uint16_t))};
}

XPSErrorCode CheckContentType(XPSJob& job, const char* name, bool& obfuscated) {
  XPSContentTypeEntry entry;
  const XPSErrorCode status = XPSContentTypeLookup(job, name, entry);
  if (status == XPSErrorCode::kNotFound) {
    return XPSReportError(job, XPSErrorCode::kIncorrectType, "Missing content type for part \"%s\"", name);
  }
  RETURN_IF_FAILED(status);
  obfuscated = entry.type == XPSContentType::kObfuscatedOpenType;
  if (obfuscated || entry.type == XPSContentType::kOpenType) return XPSErrorCode::kOk;
  return XPSReportError(job, XPSErrorCode::kIncorrectType, "Invalid content type \"%s\" for font \"%s\"", entry.name,
                        name);
}

}  // namespace

XPSErrorCode XPSLoadFontPart(XPSJob& job, std::string_view uri, XPSFontData& data) {
  PoolString name(job.pool);
  if (!name.Assign(XPSFontPartName(uri))) return XPSReportOutOfMemory(job);
  const std::string_view fragment = uri.substr(std::min(name.size() + 1, uri.size()));
  data.faceIndex = !fragment.empty() && IsDigit(fragment.front()) ? XPSParseInteger(fragment) : 0;

  Ref<XPSInputPart> part;
  if (const XPSErrorCode status = job.inputDir->Request(name, part); Failed(status)) {
    XPSNoteError(job, status, "Error requesting font part \"%s\"", name.c_str());
    return XPSErrorCode::kIoError;
  }
  bool obfuscated = false;
  RETURN_IF_FAILED(CheckContentType(job, name.c_str(), obfuscated));
  XPSErrorCode status = part->ReadAll(data.bytes);
  if (!Failed(status) && data.bytes.empty()) status = XPSErrorCode::kOutOfMemory;
  if (Failed(status)) return XPSReportError(job, status, "Error requesting data for font part \"%s\"", name.c_str());

  if (obfuscated) XPSDeobfuscateFont(name, data.bytes.span());
  data.isSymbol = XPSFontHasCmap(data.bytes.span(), kXPSSymbolCmap);
  data.onlyCmap = XPSFontCmapEncoding(data.bytes.span());
  return XPSErrorCode::kOk;
}

void XPSDeobfuscateFont(std::string_view partName, MutableBytes font) {
  const std::optional<Guid> key = GuidOfPart(partName);
  if (!key) return;
  for (size_t i = 0; i < std::min(font.size(), kObfuscatedBytes); ++i) font[i] ^= key->rbegin()[i % key->size()];
}

std::optional<XPSCmapEncoding> XPSFontCmapEncoding(Bytes font) {
  const Bytes records = EncodingRecords(font);
  if (records.size() != kEncodingRecordBytes) return std::nullopt;
  return EncodingAt(records.data());
}

bool XPSFontHasCmap(Bytes font, XPSCmapEncoding encoding) {
  const Bytes records = EncodingRecords(font);
  for (size_t at = 0; at < records.size(); at += kEncodingRecordBytes) {
    if (EncodingAt(&records[at]) == encoding) return true;
  }
  return false;
}

char32_t XPSMapCharForFont(const XPSFontData& font, char32_t character) {
  return font.onlyCmap == kXPSWansungCmap ? UnicodeToWansung(character) : character;
}

}  // namespace inkcount
