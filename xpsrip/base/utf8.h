// Reading UTF-8.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string_view>

namespace inkcount {

// Takes one character off the front of the text; nothing at the end and for a malformed or truncated sequence. Only the
// form of the bytes is checked: an overlong sequence or a surrogate gives the number that it spells.
constexpr std::optional<char32_t> Utf8NextChar(std::string_view& text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(text.front());
  text.remove_prefix(1);
  const int length = std::countl_one(lead);
  if (length == 0) return lead;
  if (length == 1 || length > 4) return std::nullopt;
  char32_t character = lead & (0x7Fu >> length);
  for (int i = 1; i < length; ++i) {
    if (text.empty() || (text.front() & 0xC0) != 0x80) return std::nullopt;
    character = character << 6 | (text.front() & 0x3F);
    text.remove_prefix(1);
  }
  return character;
}

}  // namespace inkcount
