/*
 * Turns the bytes of a text into character codes, each with the number of units it was read from.
 * DecodeText chooses the way: 16-bit units are taken directly, code page text with a byte from
 * 0x80 up goes through iconv, and other bytes stand for their own number. The work is paid for
 * from the budget first, and without it the list comes back empty.
 */
#include "platform/gdi/text_codes.h"

#include <iconv.h>

#include <optional>

#include "platform/gdi/record_reader.h"

namespace inkcount::gdi {
namespace {

const char* CodePageOf(uint8_t charset) {
  static constexpr std::pair<uint8_t, const char*> kCodePages[] = {
      {2, "ISO-8859-1"}, {77, "MACINTOSH"}, {128, "CP932"},  {129, "CP949"},  {130, "CP1361"}, {134, "CP936"},
      {136, "CP950"},    {161, "CP1253"},   {162, "CP1254"}, {163, "CP1258"}, {177, "CP1255"}, {178, "CP1256"},
      {186, "CP1257"},   {204, "CP1251"},   {222, "CP874"},  {238, "CP1250"}, {255, "CP437"}};
  for (const auto& [key, name] : kCodePages) {
    if (key == charset) return name;
  }
  // For a charset that is not in the table.
  return "CP1252";
}

std::optional<char32_t> ConvertOne(iconv_t converter, Bytes bytes) {
  char32_t code = 0;
  char* in = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes.data()));
  char* out = reinterpret_cast<char*>(&code);
  size_t inLeft = bytes.size(), outLeft = sizeof code;
  // The result is not looked at, because the two counts tell enough: success means that all the
  // input was used and exactly one character came out.
  iconv(converter, &in, &inLeft, &out, &outLeft);
  iconv(converter, nullptr, nullptr, &out, &outLeft);  // Some code pages hold a letter back for an accent to come.
  return inLeft == 0 && outLeft == 0 ? std::optional(code) : std::nullopt;
}

// A byte that the code page does not explain stands for the character with its number.
void DecodeCodePage(Bytes text, uint8_t charset, List<TextCode>& codes) {
  constexpr int64_t kOpenSteps = 100'000, kByteSteps = 300;
  if (!codes.budget().Spend(kOpenSteps + text.size() * kByteSteps)) return;
  // Naming the byte order keeps iconv from putting a byte order mark in front, which would fill
  // the only four bytes of room.
  const iconv_t converter = iconv_open("UTF-32LE", CodePageOf(charset));
  const bool known = reinterpret_cast<intptr_t>(converter) != -1;
  while (!text.empty()) {
    TextCode next = {text[0], 1};
    // One byte is tried before two. In CP932, 0x82 alone is incomplete, but 0x82 0xA0 gives
    // U+3042. If neither works, a single byte is passed over.
    for (uint32_t units = 1; known && units <= std::min<size_t>(2, text.size()); ++units) {
      if (const std::optional<char32_t> code = ConvertOne(converter, text.first(units))) {
        next = {*code, units};
        break;
      }
    }
    codes.Add(next);
    text = text.subspan(next.units);
  }
  if (known) iconv_close(converter);
}

void DecodeUnits(Items<char16_t> units, bool pairSurrogates, List<TextCode>& codes) {
  constexpr char32_t kHigh = 0xD800, kLow = 0xDC00, kRange = 0x400;
  for (size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i], next = i + 1 < units.size() ? units[i + 1] : 0;
    // The subtractions are unsigned, so a unit below the range wraps to a huge number and one
    // comparison checks both ends. 0xD83D and 0xDE00 make 0x10000 + 0x3D * 0x400 + 0x200 =
    // 0x1F600. A surrogate without its partner is kept as it is.
    if (pairSurrogates && unit - kHigh < kRange && next - kLow < kRange) {
      codes.Add({0x10000 + (unit - kHigh) * kRange + (next - kLow), 2});
      ++i;
    } else {
      codes.Add({unit, 1});
    }
  }
}

}  // namespace

List<TextCode> DecodeText(Bytes text, TextEncoding encoding, uint8_t charset, Budget& budget) {
  List<TextCode> codes(budget);
  if (!budget.Spend(10 * text.size())) return codes;
  if (UnitSize(encoding) == 2) {
    // An odd byte at the end is ignored, as Items counts whole units only.
    DecodeUnits(Items<char16_t>(text), encoding == TextEncoding::kUtf16, codes);
  } else if (encoding == TextEncoding::kCodePage &&
             std::any_of(text.begin(), text.end(), [](uint8_t byte) { return byte >= 0x80; })) {
    DecodeCodePage(text, charset, codes);
  } else {
    for (const uint8_t byte : text) codes.Add({byte, 1});
  }
  return codes;
}

}  // namespace inkcount::gdi
