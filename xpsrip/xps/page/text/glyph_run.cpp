/*
 * Walks two attribute strings in step and appends one entry to the run for each glyph. A queue
 * deals out the characters, the index string is cut at its semicolons, and each piece may replace
 * the glyph code or set the advance and offsets of the entry just begun. A cluster map changes the
 * queue itself, so it also affects the entries that follow. The check of the strings is separate:
 * the resolving function does not call it.
 */
#include "xpsrip/xps/page/text/glyph_run.h"

#include <algorithm>

#include "xpsrip/base/ascii.h"
#include "xpsrip/base/utf8.h"
#include "xpsrip/xps/core/number.h"
#include "xpsrip/xps/markup/value_parsers.h"

namespace inkcount {
namespace {

constexpr std::string_view kEscape = "{}";  // In front of a string that itself begins with a brace.

constexpr int32_t kMaxClusterSize = 5000;
// Nine bytes of Indices can ask for a cluster of 5000 glyphs.
constexpr size_t kMaxRunLength = size_t{1} << 20;

std::optional<int32_t> ReadCount(std::string_view& text) {
  text = SkipSpace(text);
  const size_t length = std::find_if_not(text.begin(), text.end(), IsDigit) - text.begin();
  if (length == 0) return std::nullopt;
  const int32_t count = XPSParseInteger(text);
  text = SkipSpace(text.substr(length));
  return count;
}

XPSErrorCode ReadClusterSize(std::string_view& text, int32_t& size) {
  size = ReadCount(text).value_or(0);
  // A missing count and an explicit 0 end up alike here.
  if (size == 0) return XPSErrorCode::kInvalidAttribute;
  return size > kMaxClusterSize ? XPSErrorCode::kInvalidValue : XPSErrorCode::kOk;
}

// The number after a comma.
std::optional<float> ReadMetric(std::string_view& text) {
  text = SkipSpace(text);
  const std::optional<double> number = Consume(text, ',') ? XPSScanNumber(text) : std::nullopt;
  return number ? std::optional(static_cast<float>(*number)) : std::nullopt;
}

// Deals out one character for each glyph: those of the string, and 0 for a glyph that a cluster adds or that lies past
// the string's end.
class CharacterQueue {
 public:
  explicit CharacterQueue(std::string_view text) : text_(text) {}

  // Blanks still owed count, so "(1:3)40" over "a" gives glyph 40 and then two entries with
  // character 0.
  bool empty() const { return blanks_ == 0 && text_.empty(); }
  bool malformed() const { return malformed_; }

  char32_t Next() {
    if (blanks_ > 0) {
      --blanks_;
      return 0;
    }
    if (text_.empty()) return 0;
    const std::optional<char32_t> character = Utf8NextChar(text_);
    malformed_ |= !character;
    return character.value_or(0);
  }

  // Makes the cluster that `first` has begun last for `glyphs` turns. Its size is given in UTF-16 code units.
  void MapCluster(char32_t first, int32_t units, int32_t glyphs) {
    int32_t characters = 1;
    // Counts on a copy, so looking ahead takes nothing from the real queue. With 3 units, "A" and
    // then U+1F600 use 1 + 2, which makes 2 characters. The count stops early when the text runs
    // out.
    CharacterQueue ahead = *this;
    for (units -= UnitsOf(first); units > 0 && !ahead.empty(); ++characters) units -= UnitsOf(ahead.Next());
    // Surplus characters are dropped through Next(), so malformed text among them is still noted.
    // Afterwards the difference below cannot be negative.
    for (; characters > glyphs; --characters) Next();
    blanks_ += static_cast<size_t>(glyphs - characters);
  }

 private:
  static int32_t UnitsOf(char32_t character) { return character > UINT16_MAX ? 2 : 1; }

  std::string_view text_;
  size_t blanks_ = 0;
  bool malformed_ = false;
};

// [(units[:glyphs])][index][,advance[,uOffset[,vOffset]]], and then anything.
XPSErrorCode ApplySpecification(std::string_view text, CharacterQueue& characters, XPSGlyphRunEntry& entry) {
  if (Consume(text, '(')) {
    int32_t units = 0, glyphs = 1;
    RETURN_IF_FAILED(ReadClusterSize(text, units));
    if (Consume(text, ':')) RETURN_IF_FAILED(ReadClusterSize(text, glyphs));
    Consume(text, ')');
    // Must come before the index is read, since that replaces the character in the entry's code.
    characters.MapCluster(entry.code.character(), units, glyphs);
  }
  if (const std::optional<int32_t> index = ReadCount(text)) entry.code = FRSGlyphCode::Index(*index);
  // An empty optional compares less than 0, so a missing advance and a negative one both leave the
  // font's own.
  if (const std::optional<float> advance = ReadMetric(text); advance >= 0) entry.advance = advance;
  entry.offset.x = ReadMetric(text).value_or(0);
  entry.offset.y = ReadMetric(text).value_or(0);
  return XPSErrorCode::kOk;
}

}  // namespace

XPSErrorCode XPSGlyphsCheckStrings(const XPSGlyphsAttributes& attributes) {
  const std::string_view indices = attributes.indices, text = attributes.unicodeString;
  const bool sidewaysRightToLeft = attributes.isSideways == true && attributes.bidiLevel == 1;
  const bool hasText = !text.empty() && text != kEscape;
  const bool nothingToDraw = indices.empty() && !hasText;
  const auto separators = static_cast<size_t>(std::count(indices.begin(), indices.end(), ';'));
  // N separators make N + 1 specifications, and the UTF-8 byte count is never below the number of
  // characters: "1;2;3" over "ab" has 2 separators for 2 bytes and is refused.
  const bool tooManyGlyphs = hasText && separators >= text.size() && indices.find(':') == indices.npos;
  return sidewaysRightToLeft || nothingToDraw || tooManyGlyphs ? XPSErrorCode::kFontInitError : XPSErrorCode::kOk;
}

XPSErrorCode XPSResolveCharacterStrings(std::string_view indices, std::string_view unicodeString,
                                        PoolVector<XPSGlyphRunEntry>& run) {
  if (Consume(unicodeString, kEscape[0]) && !Consume(unicodeString, kEscape[1])) return XPSErrorCode::kInvalidValue;
  if (!run.ReserveMore(std::min(unicodeString.size(), kMaxRunLength))) return XPSErrorCode::kOutOfMemory;

  CharacterQueue characters(unicodeString);
  indices = SkipSpace(indices);
  // Goes on until both strings are used up: "36,50;;40" over "abcd" gives index 36 with advance
  // 50, the character b, index 40, and the character d.
  while (!indices.empty() || !characters.empty()) {
    XPSGlyphRunEntry entry = {FRSGlyphCode::Character(characters.Next())};
    if (!indices.empty()) {
      const std::string_view specification = indices.substr(0, indices.find(';'));
      indices.remove_prefix(specification.size());
      if (Consume(indices, ';')) indices = SkipSpace(indices);
      RETURN_IF_FAILED(ApplySpecification(specification, characters, entry));
    }
    if (run.size() == kMaxRunLength) return XPSErrorCode::kLimitExceeded;
    if (!run.Push(entry)) return XPSErrorCode::kOutOfMemory;
  }
  // Malformed text is reported only here, when the run has already been filled.
  return characters.malformed() ? XPSErrorCode::kInvalidValue : XPSErrorCode::kOk;
}

}  // namespace inkcount
