// What kind of object a mark belongs to, and the 2-bit tag under which its pixels are counted.
#pragma once

#include <cstdint>

#include "xpsrip/ccm/color_types.h"

namespace inkcount {

// A colour transform carries its kind as its object class. Values without a name have no tag.
using DLObjectKind = RMObjectClass;

inline constexpr int kDLObjectKindCount = 8;

enum class DLObjectTag : uint8_t { kNone = 0, kImage = 1, kText = 2, kGraphics = 3 };

constexpr DLObjectTag DLTagForKind(DLObjectKind kind) {
  switch (kind) {
    case DLObjectKind::kText: return DLObjectTag::kText;
    case DLObjectKind::kGraphics:
    case DLObjectKind::kGraphics4:
    case DLObjectKind::kGraphics5: return DLObjectTag::kGraphics;
    case DLObjectKind::kImage:
    case DLObjectKind::kBlendedImage: return DLObjectTag::kImage;
    default: return DLObjectTag::kNone;
  }
}

// A word of the tag plane whose every pixel has the tag.
constexpr uint32_t DLTagWord(DLObjectTag tag) { return static_cast<uint32_t>(tag) * 0x55555555u; }

// The tag of pixel x in a row of the tag plane: sixteen to a word, the leftmost in the top bits.
constexpr DLObjectTag DLTagPixelGet(const uint32_t* row, int32_t x) {
  return static_cast<DLObjectTag>((row[x >> 4] >> (30 - 2 * (x & 15))) & 3);
}

}  // namespace inkcount
