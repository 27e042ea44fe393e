// Character codes for Korean fonts whose only character map is a Wansung one.
#pragma once

#include <cstdint>
#include <iterator>

namespace inkcount {

// Written at build time by tablegen/wansung_table.cpp.
extern const uint16_t kUnicodeToWansung[0x10000];

// The code of `character` in Windows code page 949, or its best fit there; 0 when it has neither.
inline char32_t UnicodeToWansung(char32_t character) {
  return character < std::size(kUnicodeToWansung) ? kUnicodeToWansung[character] : 0;
}

}  // namespace inkcount
