// Changes spans of a bitmap through a clip. Everything that is drawn ends here.
#pragma once

#include <cstdint>
#include <span>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/budget.h"
#include "platform/gdi/region.h"

namespace inkcount::gdi {

// 0xAARRGGBB, the colour multiplied by the alpha. A raster operation leaves the bitmap alone where its source or its
// pattern is a hole, and takes no other alpha than 0 and 255.
using Color = uint32_t;
inline constexpr Color kHole = 0;
inline constexpr Color kBlack = 0xFF000000;
inline constexpr Color kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kRgbBits = 0xFFFFFF;

constexpr Color MakeColor(uint32_t red, uint32_t green, uint32_t blue) {
  return kBlack | red << 16 | green << 8 | blue;
}

// All four channels times share / 255, rounded.
constexpr Color Fade(Color color, uint32_t share) {
  const auto fadePair = [share](uint32_t pair) {
    pair = (pair & 0x00FF00FF) * share + 0x00800080;
    return (pair + (pair >> 8 & 0x00FF00FF)) >> 8 & 0x00FF00FF;
  };
  return fadePair(color) | fadePair(color >> 8) << 8;
}

// A ternary raster operation is its truth table: bit 4 P + 2 S + D is the result for those bits of pattern, source and
// destination.
enum class Rop : uint8_t {
  kBlackness = 0,
  kInvert = 0x55,
  kKeep = 0xAA,
  kSourceCopy = 0xCC,
  kPatternCopy = 0xF0,
  kWhiteness = 0xFF
};

// Records hold the table in the third byte of a word.
constexpr Rop RopOfCode(uint32_t code) { return static_cast<Rop>(code >> 16 & 0xFF); }
constexpr bool UsesSource(Rop rop) { return ((uint32_t(rop) >> 2 ^ uint32_t(rop)) & 0x33) != 0; }
constexpr bool UsesPattern(Rop rop) { return ((uint32_t(rop) >> 4 ^ uint32_t(rop)) & 0x0F) != 0; }

// The tile of a brush, top row first.
struct Pattern {
  int32_t width;
  int32_t height;
  List<Color> pixels;
  bool twoTone = false;  // Black stands for the paint's colour and white for its background.
};

struct Paint {
  Color color = kBlack;
  Rop rop = Rop::kPatternCopy;
  const Pattern* pattern = nullptr;
  Color background = kHole;
  int32_t originX = 0;
  int32_t originY = 0;
};

class Canvas {
 public:
  // The clip lies within the bitmap.
  Canvas(Bitmap& bitmap, const Region& clip, Budget& budget) : bitmap_(bitmap), clip_(clip), budget_(budget) {}

  // Nothing outside it can change.
  const Rect& window() const { return clip_.bounds(); }

  void Fill(int32_t y, int32_t left, int32_t right, const Paint& paint);
  void Fill(const Rect& rect, const Paint& paint);
  void Fill(const Region& region, const Paint& paint);
  void Fill(const Path& path, FillRule rule, const Paint& paint);

  // These take a row of source pixels that begins at `left`.
  void Combine(int32_t y, int32_t left, std::span<const Color> source, const Paint& paint);
  void Blend(int32_t y, int32_t left, std::span<const Color> source);

 private:
  // Calls change(pixels, x, count) for each visible part of the span that the budget has room for.
  template <typename Change>
  void ForVisible(int32_t y, int32_t left, int32_t right, int64_t stepsPerFourPixels, Change change);

  Bitmap& bitmap_;
  const Region& clip_;
  Budget& budget_;
};

}  // namespace inkcount::gdi
