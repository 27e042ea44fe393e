#include "xpsrip/xps/page/text/font_part.h"

#include <algorithm>
#include <array>

#include "xpsrip/base/ascii.h"
#include "xpsrip/base/checked.h"
#include "xpsrip/freetype2/wansung.h"
#include "xpsrip/xps/markup/value_parsers.h"
#include "xpsrip/xps/opc/content_types.h"
#include "xpsrip/xps/package/directory.h"

namespace inkcount {
namespace {

using Guid = std::array<uint8_t, 16>;
constexpr size_t kObfuscatedBytes = 32;
// Of inflating a font part that is read gradually: about what comes before its first large table. The first step only
// looks at the table directory, which is never much longer.
constexpr size_t kInflationStep = 4096;
constexpr size_t kDirectoryStep = 1024;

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

XPSCmapEncoding EncodingAt(const uint8_t* record) {
  return {LoadBigEndian<uint16_t>(record), LoadBigEndian<uint16_t>(record + sizeof(uint16_t))};
}

// The encoding records of the cmap table; none when anything on the way there lies outside the font. `reach(end)` gives
// the font's bytes up to `end`, or all of them if there are fewer; what it gave before may be gone after the next call.
template <typename Reach>
Bytes EncodingRecords(Reach reach) {
  Bytes font = reach(kDirectoryHeaderBytes);
  if (font.size() < kDirectoryHeaderBytes || LoadBigEndian<uint16_t>(font.data()) != kTrueTypeMajorVersion) return {};
  const size_t tableCount = LoadBigEndian<uint16_t>(&font[kTableCountAt]);
  font = reach(kDirectoryHeaderBytes + tableCount * kTableRecordBytes);
  for (size_t i = 0; i < tableCount; ++i) {
    const std::optional<Bytes> record = Slice(font, kDirectoryHeaderBytes + i * kTableRecordBytes, kTableRecordBytes);
    if (!record) return {};
    if (!AsText(*record).starts_with("cmap")) continue;
    const uint64_t table = LoadBigEndian<uint32_t>(record->data() + kTableOffsetAt);
    font = reach(table + kCmapHeaderBytes);
    const std::optional<Bytes> header = Slice(font, table, kCmapHeaderBytes);
    if (!header) return {};
    const size_t count = LoadBigEndian<uint16_t>(header->data() + kSubtableCountAt);
    font = reach(table + kCmapHeaderBytes + count * kEncodingRecordBytes);
    return Slice(font, table + kCmapHeaderBytes, count * kEncodingRecordBytes).value_or(Bytes());
  }
  return {};
}

Bytes EncodingRecords(Bytes font) {
  return EncodingRecords([font](uint64_t) { return font; });
}

std::optional<XPSCmapEncoding> OnlyEncoding(Bytes records) {
  if (records.size() != kEncodingRecordBytes) return std::nullopt;
  return EncodingAt(records.data());
}

bool HasEncoding(Bytes records, XPSCmapEncoding encoding) {
  for (size_t at = 0; at < records.size(); at += kEncodingRecordBytes) {
    if (EncodingAt(&records[at]) == encoding) return true;
  }
  return false;
}

// Where the last table ends that the font engine may read: it never reads those for shaping and justification, nor the
// signature, nor the bitmaps, since glyphs are always drawn from outlines, nor the device metrics that screens lay text
// out by, nor the style attributes and merging hints. Nothing unless this is a single font whose table directory lies
// within `font`.
std::optional<uint64_t> EndOfTablesRead(Bytes font) {
  constexpr std::string_view kUnread[] = {"GPOS", "GSUB", "GDEF", "JSTF", "BASE", "MATH", "DSIG",
                                          "meta", "EBDT", "LTSH", "VDMX", "STAT", "MERG"};
  constexpr size_t kTableLengthAt = 12;
  if (font.size() < kDirectoryHeaderBytes || LoadBigEndian<uint16_t>(font.data()) != kTrueTypeMajorVersion) {
    return std::nullopt;
  }
  const size_t tableCount = LoadBigEndian<uint16_t>(&font[kTableCountAt]);
  const std::optional<Bytes> records = Slice(font, kDirectoryHeaderBytes, tableCount * kTableRecordBytes);
  if (!records) return std::nullopt;
  uint64_t end = kDirectoryHeaderBytes + records->size();
  for (size_t at = 0; at < records->size(); at += kTableRecordBytes) {
    const std::string_view tag = AsText(records->subspan(at, 4));
    if (std::find(std::begin(kUnread), std::end(kUnread), tag) != std::end(kUnread)) continue;
    const uint64_t offset = LoadBigEndian<uint32_t>(&(*records)[at + kTableOffsetAt]);
    end = std::max(end, offset + LoadBigEndian<uint32_t>(&(*records)[at + kTableLengthAt]));
  }
  return end;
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
  return data.Load(job, *part, name, obfuscated);
}

XPSErrorCode XPSFontData::Load(XPSJob& job, XPSInputPart& part, std::string_view name, bool obfuscated) {
  if (!StartGradually(part, name, obfuscated)) {
    part_ = nullptr;
    rest_ = nullptr;
    XPSErrorCode status = part.ReadAll(bytes_);
    if (!Failed(status) && bytes_.empty()) status = XPSErrorCode::kOutOfMemory;
    if (Failed(status)) {
      return XPSReportError(job, status, "Error requesting data for font part \"%.*s\"", SaturateCast<int>(name.size()),
                            name.data());
    }
    if (obfuscated) XPSDeobfuscateFont(name, bytes_.span());
  }
  // A gradual read that finds no memory would make the font seem to end early.
  const uint64_t failures = job.pool.failures();
  const auto reach = [this](uint64_t end) { return UnpackTo(end); };
  isSymbol = HasEncoding(EncodingRecords(reach), kXPSSymbolCmap);
  onlyCmap = OnlyEncoding(EncodingRecords(reach));
  KeepWhatTheEngineReads();
  if (job.pool.failures() == failures) return XPSErrorCode::kOk;
  return XPSReportError(job, XPSErrorCode::kOutOfMemory, "Error requesting data for font part \"%.*s\"",
                        SaturateCast<int>(name.size()), name.data());
}

bool XPSFontData::StartGradually(XPSInputPart& part, std::string_view name, bool obfuscated) {
  // Smaller fonts are inflated whole at once.
  constexpr uint32_t kLeastGradualBytes = 64 * 1024;
  claimed_ = part.Size();
  step_ = kDirectoryStep;
  if (claimed_ < kLeastGradualBytes || Failed(part.OpenInflatingInSteps(rest_, step_)) || !rest_) return false;
  part_ = Ref<XPSInputPart>(&part);
  if (UnpackTo(kObfuscatedBytes).size() < kObfuscatedBytes) return false;
  if (obfuscated) XPSDeobfuscateFont(name, bytes_.span());
  const size_t tableCount = LoadBigEndian<uint16_t>(&bytes_[kTableCountAt]);
  const std::optional<uint64_t> end = EndOfTablesRead(UnpackTo(kDirectoryHeaderBytes + tableCount * kTableRecordBytes));
  gradual_ = end && *end <= claimed_ / 2;
  if (!gradual_) return false;

  // The engine reads nearly all of those tables as it opens the font, so they are inflated at once, by the stream that
  // read the directory and straight into the font: zlib pays for every call, and most for the last few hundred bytes of
  // each.
  step_ = SaturateCast<size_t>(*end);
  UnpackTo(*end);
  step_ = kInflationStep;
  return true;
}

// Handing the engine bytes in place spares it a copy of every table and of every glyph that it would read from a
// stream, and a font cut off after the last table that it reads looks the same to it: it leaves out of its directory
// the tables that lie beyond, which it would never have read. So the rest is given back. A gradual font whose tables
// did not all come stays with its stream, which fails where the data does.
void XPSFontData::KeepWhatTheEngineReads() {
  const std::optional<uint64_t> end = EndOfTablesRead(bytes_.span());
  if (!end || *end > bytes_.size()) return;
  gradual_ = false;
  part_ = nullptr;
  rest_ = nullptr;
  bytes_.truncate(*end);
  // A refusal to shrink, which leaves the block as it was, is seen as lack of memory like any other.
  static_cast<void>(bytes_.ShrinkToFit());
}

// A stream may run out of memory well before its bytes are read, and say so only then: it is given a second chance at
// once, so that whoever watches for lack of memory sees any refusal that stands.
Bytes XPSFontData::UnpackTo(uint64_t end) {
  const size_t wanted = std::min<uint64_t>(end, claimed_);
  for (int chances = 2; bytes_.size() < wanted && part_ && !ended_ && chances > 0 && Resume();) {
    // Memory is taken as the bytes come, at most twice what has come or one step, since the offsets that are read come
    // from the font itself. A step lies within the part's plausible size.
    const size_t had = bytes_.size();
    const size_t next = std::min(wanted, std::max(2 * had, had + step_));
    if (next > bytes_.capacity() && !bytes_.Reserve(std::min<size_t>(claimed_, std::max(next, 2 * had)))) break;
    if (!bytes_.ResizeUninitialized(next)) break;
    size_t count = 0;
    const XPSErrorCode status = rest_->Read(bytes_.span().subspan(had), count);
    bytes_.truncate(had + count);
    if (status == XPSErrorCode::kOutOfMemory) {
      rest_ = nullptr;
      --chances;
      continue;
    }
    if (Failed(status) || had + count < next) {
      ended_ = true;
      rest_ = nullptr;
    }
  }
  return bytes_.span();
}

// A stream that has run out of memory cannot go on, nor one that has been given up, so a new one inflates again what
// has come before.
bool XPSFontData::Resume() {
  if (rest_) return true;
  if (Failed(part_->OpenInflatingInSteps(rest_, step_)) || !rest_) return false;
  for (size_t skipped = 0; skipped < bytes_.size();) {
    rest_->Rewind();
    Bytes chunk;
    const XPSErrorCode status = rest_->Request(chunk);
    const size_t taken = std::min(chunk.size(), bytes_.size() - skipped);
    if (Failed(status) || taken == 0 || Failed(rest_->Consume(taken))) {
      rest_ = nullptr;
      return false;
    }
    skipped += taken;
  }
  return true;
}

bool XPSFontData::Read(uint64_t offset, MutableBytes buffer) {
  const Bytes font = UnpackTo(offset + buffer.size());
  if (offset + buffer.size() > font.size()) return false;
  std::copy_n(font.data() + offset, buffer.size(), buffer.data());
  return true;
}

void XPSDeobfuscateFont(std::string_view partName, MutableBytes font) {
  const std::optional<Guid> key = GuidOfPart(partName);
  if (!key) return;
  for (size_t i = 0; i < std::min(font.size(), kObfuscatedBytes); ++i) font[i] ^= key->rbegin()[i % key->size()];
}

std::optional<XPSCmapEncoding> XPSFontCmapEncoding(Bytes font) { return OnlyEncoding(EncodingRecords(font)); }

bool XPSFontHasCmap(Bytes font, XPSCmapEncoding encoding) { return HasEncoding(EncodingRecords(font), encoding); }

char32_t XPSMapCharForFont(const XPSFontData& font, char32_t character) {
  return font.onlyCmap == kXPSWansungCmap ? UnicodeToWansung(character) : character;
}

}  // namespace inkcount
