// Flat colours, shadings and patterns, turned into the words of a band plane.
#include "xpsrip/dl/band/plane_color.h"

#include <algorithm>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/band/formats.h"
#include "xpsrip/dl/band/word_row.h"
#include "xpsrip/dl/pixel_row.h"

namespace inkcount {
namespace {

uint8_t RoundShade(uint32_t value) { return DLRampSample(static_cast<int32_t>(value)); }

}  // namespace

// The paint is set to the plain, unscreened level before a screen is tried, so that the return
// without a cache and the one after a failed tile both leave something valid to paint with.
DLStatus DLPlaneColor::SetColor(const DLColor& color, int colorant) {
  if (bits() == 32) {
    // Red again in the fourth byte makes black and white words of all zeros and all ones.
    SetWord(uint32_t{color[0]} << 24 | DLRgbWord(color[0], color[1], color[2]));
    return DLStatus::kOk;
  }
  const uint8_t value = color[colorant];
  // At 2 bits a value of 180 gives level 180 >> 6 = 2, and the word 0xAAAAAAAA.
  SetWord(RepeatLevel(value >> (8 - bits()), bits()));
  DLScreenLevelCache* cache = halftoner_.cache();
  if (!cache) return DLStatus::kOk;

  // Where the screen turns the value into one level everywhere, the paint stays a single word.
  // solidWord() then remains non-null and no tile is fetched.
  if (const DLRunClass runClass = cache->Classify({&value, 1}); runClass.kind == DLRunClass::kUniform) {
    SetWord(RepeatLevel(runClass.level, bits()));
    return DLStatus::kOk;
  }
  const Ref<DLScreenTile> tile = cache->GetTile(value);
  if (!tile) return DLStatus::kOutOfMemory;
  // The tile's reference is stored beside the pointer to its words, which keeps them alive for as
  // long as this paint is in force.
  source_ = Tile{tile, tile->words.data(), cache->tileRowBytes() / 4, cache->tileHeight(),
                 cache->tilePhase() / halftoner_.pixelsPerWord()};
  return DLStatus::kOk;
}

DLStatus DLPlaneColor::SetShading(const DLShading& shading, int colorant) {
  std::array<Ramp, 3> ramps;
  bool changesAcross = false;
  bool changesDown = false;
  for (int i = 0; i < (bits() == 32 ? 3 : 1); ++i) {
    Ramp& ramp = ramps[i];
    ramp.dx = shading.dx[colorant + i];
    ramp.dy = shading.dy[colorant + i];
    // atOrigin is still 0 here, so At() gives just the change from the origin to the shading's
    // point. With colour 100 at x = 10 and dx of one half, 5 is taken off and the ramp starts from
    // 95.
    ramp.atOrigin = (uint32_t{shading.color[colorant + i]} << kDLRampFractionBits) - ramp.At(shading.x, shading.y);
    changesAcross |= ramp.dx != 0;
    changesDown |= ramp.dy != 0;
  }
  if (!changesAcross && !changesDown) return SetColor(shading.color, colorant);
  // Under a screen the words may differ from row to row even if the colour does not, so they are
  // made anew each time. The made range starts out empty, which forces the first row to be made.
  source_ = Shading{ramps, !changesDown && !halftoner_.cache()};
  return DLStatus::kOk;
}

void DLPlaneColor::SetPattern(PMPool& pool, DLPlacedCell pattern, int64_t tileAreaLimit) {
  // A null tile is no error: the placed cell itself becomes the paint, and its pixels are read
  // again for each row.
  const Ref<DLBandPatternTile> tile =
      bits() < 8 ? DLRenderFetchPatternTile(pool, pattern, halftoner_, tileAreaLimit) : nullptr;
  if (!tile) {
    source_ = std::move(pattern);
  } else if (tile->uniformLevel) {
    SetWord(RepeatLevel(*tile->uniformLevel, bits()));
  } else {
    source_ = Tile{tile, tile->words.data(), tile->rowWords, tile->height, 0};
  }
}

const uint32_t* DLPlaneColor::Row(int32_t y, DLRun run) {
  const int pixelsPerWord = halftoner_.pixelsPerWord();
  // Runs include x1 and are widened to whole words. At 16 pixels a word, the run 20 to 40 starts
  // at word 1 and takes 2 words. A band column has the same place in words_ on each call, which
  // the reuse of shading rows relies on.
  const int first = run.x0 / pixelsPerWord;
  const DLWordSpan span{bandX_ + first * pixelsPerWord, y, run.x1 / pixelsPerWord - first + 1};
  std::visit([&](auto& source) { MakeRow(source, span, words_ + first); }, source_);
  return words_ + first;
}

void DLPlaneColor::MakeRow(uint32_t word, DLWordSpan span, uint32_t* to) { FillWords(to, span.words, word); }

void DLPlaneColor::MakeRow(const Tile& tile, DLWordSpan span, uint32_t* to) {
  const uint32_t* row = tile.words + ptrdiff_t{FloorMod(span.y, tile.height)} * tile.rowWords;
  // Each repeat downwards moves the tile right, so the shift is subtracted from the column. With
  // height 8, shift 3 and 10 words a row, y = 17 reads row 1 after two repeats, and word column 4
  // starts at (4 - 6) mod 10 = 8. The floor forms keep this right for negative coordinates.
  const int64_t shift = int64_t{FloorDiv(span.y, tile.height)} * tile.shiftWords;
  const auto phase = static_cast<int>(FloorMod(FloorDiv(span.x, halftoner_.pixelsPerWord()) - shift, tile.rowWords));
  // One word beyond the run is made for Align, since span.x need not be a multiple of a word's
  // pixels. This is why words_ has a spare word.
  DLRepeatPixels(reinterpret_cast<uint8_t*>(to), reinterpret_cast<const uint8_t*>(row), tile.rowWords, phase,
                 span.words + 1, sizeof(uint32_t));
  halftoner_.Align(span, to);
}

void DLPlaneColor::MakeRow(Shading& shading, DLWordSpan span, uint32_t* to) {
  const auto first = static_cast<int>(to - words_);
  // Only the latest range is remembered. A run that reaches outside it is made afresh and replaces
  // it, even where the two overlap.
  if (shading.rowsAlike && first >= shading.madeFirst && first + span.words <= shading.madeEnd) return;
  shading.madeFirst = first;
  shading.madeEnd = first + span.words;

  // The ramps are copied, so that the stores cannot alias them.
  const Ramp ramp = shading.ramps[0];
  if (bits() == 32) {
    const auto [red, green, blue] = shading.ramps;
    uint32_t r = red.At(span.x, span.y);
    uint32_t g = green.At(span.x, span.y);
    uint32_t b = blue.At(span.x, span.y);
    for (int i = 0; i < span.words; ++i, r += red.dx, g += green.dx, b += blue.dx) {
      to[i] = DLRgbWord(RoundShade(r), RoundShade(g), RoundShade(b));
    }
    return;
  }
  uint32_t value = ramp.At(span.x, span.y);
  if (halftoner_.cache()) {
    return halftoner_.PackRamp(static_cast<int32_t>(value), static_cast<int32_t>(ramp.dx), span, to);
  }
  // An 8-bit row has pixel k in byte k, so the samples go straight into the words. Shallower
  // planes collect them in values_ and pack them afterwards.
  uint8_t* values = bits() == 8 ? reinterpret_cast<uint8_t*>(to) : values_;
  const int count = span.words * halftoner_.pixelsPerWord();
  for (int i = 0; i < count; ++i, value += ramp.dx) values[i] = RoundShade(value);
  if (bits() < 8) halftoner_.Pack(values, span, to);
}

void DLPlaneColor::MakeRow(const DLPlacedCell& pattern, DLWordSpan span, uint32_t* to) {
  const int count = span.words * halftoner_.pixelsPerWord();
  if (bits() == 8 || (bits() == 32 && pattern.plane.id == DLPlaneId::kRgb)) {
    return pattern.ReadPixels(span.x, span.y, count, bits() / 8, to);
  }
  pattern.ReadPixels(span.x, span.y, count, 1, values_);
  if (bits() < 8) return halftoner_.Pack(values_, span, to);
  // A cell that is not RGB gives one byte a pixel, which becomes all three components.
  std::transform(values_, values_ + count, to, [](uint8_t gray) { return DLRgbWord(gray, gray, gray); });
}

}  // namespace inkcount
