// What a handle stands for. Selecting an object copies it, so a metafile may delete what it still draws with.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <variant>

#include "inkcount/gdi.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/gdi/record_reader.h"
#include "platform/gdi/stroker.h"

namespace inkcount::gdi {

enum class BrushKind { kSolid, kNull, kHatched, kPattern };

struct Brush {
  BrushKind kind = BrushKind::kSolid;
  ColorRef color = kWhiteRef;
  std::shared_ptr<const Pattern> pattern;
};

enum class LineStyle { kSolid, kDash, kDot, kDashDot, kDashDotDot, kNull, kInsideFrame, kUser, kAlternate };

struct Pen {
  static constexpr size_t kMostDashes = 16;

  Brush brush = {BrushKind::kSolid, kBlackRef};
  LineStyle style = LineStyle::kSolid;
  double width = 0;    // In logical units; 0 is one pixel of the bitmap.
  bool simple = true;  // Such a pen has dashes only while it is thin, and paints their gaps with the background.
  LineCap cap = LineCap::kRound;
  LineJoin join = LineJoin::kRound;
  std::array<uint32_t, kMostDashes> dashes = {};
  size_t dashCount = 0;
};

// As in the record.
struct Font {
  int32_t height = 0;      // Of the cell if positive, of the em if negative.
  int32_t width = 0;       // Of an average character; 0 for the natural one.
  int32_t escapement = 0;  // In tenths of a degree, counter-clockwise.
  int32_t orientation = 0;
  int32_t weight = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charset = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  std::array<char16_t, 32> faceName = {};
};
static_assert(sizeof(Font) == 92);

// Shared, because changing its entries shows wherever it is selected.
using Palette = std::shared_ptr<List<Color>>;

constexpr Color RgbOf(ColorRef color) {
  const auto bytes = static_cast<uint32_t>(color);
  return MakeColor(bytes & 0xFF, bytes >> 8 & 0xFF, bytes >> 16 & 0xFF);
}

}  // namespace inkcount::gdi

struct GdiObject {
  std::variant<inkcount::gdi::Bitmap, inkcount::gdi::Brush, inkcount::gdi::Pen, inkcount::gdi::Font,
               inkcount::gdi::Palette>
      value;
  GdiContext* selectedInto = nullptr;
};
