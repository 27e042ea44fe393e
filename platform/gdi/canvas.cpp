/*
 * Writes spans of pixels into a bitmap: plain colours, patterns, raster operations and blended
 * rows. The Fill overloads for larger shapes break them into rows and end in the Fill for one row,
 * while Combine and Blend take a row of source pixels. Pixels are handed out by ForVisible, which
 * applies the clip and charges the budget first, except where FillRow can set a whole row at once.
 * What the budget refuses stays undrawn, so the budget tells whether the picture is complete.
 */
#include "platform/gdi/canvas.h"

#include <array>

#include "platform/gdi/rasterizer.h"

namespace inkcount::gdi {
namespace {

constexpr int64_t kRowSteps = 8;
constexpr int64_t kSpanSteps = 25;

// Steps for four pixels.
constexpr int64_t kFillSteps = 2;
constexpr int64_t kCopySteps = 4;
constexpr int64_t kRopSteps = 14;
constexpr int64_t kBlendSteps = 12;

// Picks bit by bit: a set bit gives whereClear ^ whereSet ^ whereClear, which is whereSet, and a
// clear bit leaves whereClear.
constexpr uint32_t Select(uint32_t bits, uint32_t whereSet, uint32_t whereClear) {
  return whereClear ^ (bits & (whereSet ^ whereClear));
}

// All ones, or all zeros for a hole.
constexpr uint32_t Opacity(Color color) { return static_cast<uint32_t>(static_cast<int32_t>(color) >> 31); }

void ExpandPattern(const Paint& paint, int32_t x, int32_t y, std::span<Color> out) {
  const Pattern* pattern = paint.pattern;
  // Black has its alpha bits set, so without a pattern only holes of the source hold the operation
  // back, whatever the paint's colour.
  if (!UsesPattern(paint.rop)) return std::fill(out.begin(), out.end(), kBlack);
  if (!pattern) return std::fill(out.begin(), out.end(), paint.color);
  const Color* row = &pattern->pixels[SizeProduct(FloorMod(y - paint.originY, pattern->height), pattern->width)];
  int32_t column = FloorMod(x - paint.originX, pattern->width);
  for (Color& color : out) {
    color = !pattern->twoTone ? row[column] : row[column] == kBlack ? paint.color : paint.background;
    if (++column == pattern->width) column = 0;
  }
}

// `source` is null for an operation that takes none.
void ApplyRop(const Paint& paint, int32_t x, int32_t y, const Color* source, uint32_t* pixels, int32_t count) {
  constexpr int32_t kChunk = 256;
  std::array<uint32_t, 8> table;
  // Each result bit grows to a mask over the 24 colour bits, so that the nested Select calls work
  // them all out at once. For kSourceCopy, 0xCC, entries 2, 3, 6 and 7 are set, exactly those
  // whose index has the S bit.
  for (size_t bit = 0; bit < table.size(); ++bit) table[bit] = (uint32_t(paint.rop) >> bit & 1) ? kRgbBits : 0;
  std::array<Color, kChunk> pattern;
  for (int32_t done = 0; done < count; done += kChunk) {
    const int32_t length = std::min(kChunk, count - done);
    ExpandPattern(paint, x + done, y, std::span(pattern).first(length));
    const Color* sources = source ? source + done : pattern.data();
    for (int32_t i = 0; i < length; ++i) {
      const uint32_t p = pattern[i], s = sources[i], d = pixels[done + i];
      const uint32_t result = Select(p, Select(s, Select(d, table[7], table[6]), Select(d, table[5], table[4])),
                                     Select(s, Select(d, table[3], table[2]), Select(d, table[1], table[0])));
      pixels[done + i] = Select(Opacity(p & s), result, d);
    }
  }
}

// Saturates, because a file may hold colours that are brighter than their alpha allows.
constexpr uint32_t Over(Color source, uint32_t destination) {
  // Half red, 0x80800000, over white: the rest is Fade(0xFFFFFF, 127) = 0x7F7F7F, and the sum is
  // 0xFF7F7F.
  const uint32_t rest = Fade(destination, 255 - (source >> 24));
  const auto add = [&](uint32_t channel) { return std::min((source & channel) + (rest & channel), channel); };
  return add(0xFF0000) | add(0xFF00) | add(0xFF);
}

}  // namespace

// A span costs 25 steps before it is cut, so one that the clip hides is paid for too. A visible
// part of 100 pixels at kRopSteps then costs 25 + 1400 / 4 = 375, and half the bitmap's width more
// if the row is still plain.
template <typename Change>
void Canvas::ForVisible(int32_t y, int32_t left, int32_t right, int64_t stepsPerFourPixels, Change change) {
  if (left >= right || !budget_.Spend(kSpanSteps)) return;
  clip_.Cut(y, left, right, [&](int32_t from, int32_t to) {
    const int64_t rowSteps = bitmap_.IsPlain(y) ? bitmap_.bounds().width() * kFillSteps : 0;
    if (budget_.Spend(kSpanSteps + (rowSteps + (to - from) * stepsPerFourPixels) / 4)) {
      change(bitmap_.Row(y) + from, from, to - from);
    }
  });
}

void Canvas::Fill(int32_t y, int32_t left, int32_t right, const Paint& paint) {
  if (!budget_.Spend(kRowSteps) || paint.rop == Rop::kKeep) return;
  if (paint.pattern || paint.rop != Rop::kPatternCopy) {
    return ForVisible(y, left, right, kRopSteps, [&](uint32_t* pixels, int32_t x, int32_t count) {
      ApplyRop(paint, x, y, nullptr, pixels, count);
    });
  }
  if (paint.color == kHole) return;
  const uint32_t rgb = paint.color & kRgbBits;
  const Rect& page = bitmap_.bounds();
  // Pages often begin by painting white on white.
  if (page.Contains(0, y) && bitmap_.IsPlain(y) && bitmap_.At(0, y) == rgb) return;
  // A clip of one rectangle has no gaps within window(), so a span that reaches both edges of the
  // page covers the whole row and needs no pixel loop.
  if (clip_.rects().size() == 1 && window().Contains(0, y) && left <= 0 &&
      std::min(right, window().right) == page.right) {
    return bitmap_.FillRow(y, rgb);
  }
  ForVisible(y, left, right, kFillSteps,
             [&](uint32_t* pixels, int32_t, int32_t count) { std::fill_n(pixels, count, rgb); });
}

void Canvas::Fill(const Rect& rect, const Paint& paint) {
  const Rect visible = rect.Intersect(window());
  if (visible.empty()) return;
  for (int32_t y = visible.top; y < visible.bottom && !budget_.exhausted(); ++y)
    Fill(y, visible.left, visible.right, paint);
}

void Canvas::Fill(const Region& region, const Paint& paint) {
  // The rectangles must not overlap: kInvert applied twice would bring the old pixels back.
  for (const Rect& rect : region.rects()) Fill(rect, paint);
}

void Canvas::Fill(const Path& path, FillRule rule, const Paint& paint) {
  FillPath(path, rule, window(), [&](int32_t y, int32_t left, int32_t right) { Fill(y, left, right, paint); });
}

void Canvas::Combine(int32_t y, int32_t left, std::span<const Color> source, const Paint& paint) {
  const bool copies = paint.rop == Rop::kSourceCopy;
  const int32_t right = left + static_cast<int32_t>(source.size());
  ForVisible(y, left, right, copies ? kCopySteps : kRopSteps, [&](uint32_t* pixels, int32_t x, int32_t count) {
    // x is where the visible part begins, so x - left skips the source pixels that were cut away.
    const Color* colors = &source[x - left];
    if (!copies) return ApplyRop(paint, x, y, colors, pixels, count);
    for (int32_t i = 0; i < count; ++i) pixels[i] = Select(Opacity(colors[i]), colors[i] & kRgbBits, pixels[i]);
  });
}

void Canvas::Blend(int32_t y, int32_t left, std::span<const Color> source) {
  const int32_t right = left + static_cast<int32_t>(source.size());
  ForVisible(y, left, right, kBlendSteps, [&](uint32_t* pixels, int32_t x, int32_t count) {
    const Color* colors = &source[x - left];
    for (int32_t i = 0; i < count; ++i) {
      // From kBlack up the alpha is 255 and the colour replaces the pixel. Alpha 0 with colour
      // bits is no hole and still adds light: 0x00202020 over 0x101010 gives 0x303030.
      if (colors[i] != kHole) pixels[i] = colors[i] >= kBlack ? colors[i] & kRgbBits : Over(colors[i], pixels[i]);
    }
  });
}

}  // namespace inkcount::gdi
