// Splits the string of a text record into characters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/basics.h"
#include "platform/gdi/budget.h"

namespace inkcount::gdi {

enum class TextEncoding {
  kCodePage,  // That of the font's character set, with one or two bytes a character.
  kLowBytes,  // Of UTF-16 units whose high bytes are 0.
  kUtf16,
  kGlyphIndices,
};

constexpr size_t UnitSize(TextEncoding encoding) { return encoding >= TextEncoding::kUtf16 ? 2 : 1; }

struct TextCode {
  char32_t code;
  uint32_t units;  // How many it takes up in the string; each has an advance of its own.
};

List<TextCode> DecodeText(Bytes text, TextEncoding encoding, uint8_t charset, Budget& budget);

}  // namespace inkcount::gdi
