// What things cost on the work meter. A step is about a nanosecond of a current processor; the prices only need to be
// right within a factor of two or so. Those of pixels are for a run of them, since a single one takes less than a step.
#pragma once

#include <cstdint>

namespace inkcount::cost {

// Memory; fresh pages have to be mapped and cleared.
constexpr uint64_t Allocation(uint64_t bytes) { return 30 + bytes / 4; }
constexpr uint64_t kHashCollision = 10;

// Parts and markup.
constexpr uint64_t kPiece = 50;
constexpr uint64_t kDeflatedByte = 5;
constexpr uint64_t kInflatedByte = 1;
constexpr uint64_t kMarkupByte = 8;
constexpr uint64_t kElement = 400;
constexpr uint64_t kNameByte = 4;
constexpr uint64_t NameSearch(uint64_t entries, uint64_t length) { return entries * (3 + length / 32); }
constexpr uint64_t ResourceSearch(uint64_t keyLength) { return 15 + keyLength / 4; }
constexpr uint64_t kDrawable = 400;

// Geometry.
constexpr uint64_t kPathSegment = 30;
constexpr uint64_t kVertex = 30;
constexpr uint64_t kPolygon = 150;
constexpr uint64_t kEdgeInRow = 10;
constexpr uint64_t kClipSpan = 8;
constexpr uint64_t kTile = 1000;

// Text.
constexpr uint64_t kGlyph = 50;
constexpr uint64_t kGlyphRendering = 20'000;
constexpr uint64_t GlyphBitmap(uint64_t bytes, uint64_t outlinePixels) { return 2 * bytes + 30 * outlinePixels; }
constexpr uint64_t kFontSelection = 50'000;

// Colour.
constexpr uint64_t kColor = 400;
constexpr uint64_t kGradientStop = 10;
constexpr uint64_t kProfileByte = 8;
constexpr uint64_t LinkedPixels(uint64_t count, int channels) { return count * (channels > 4 ? 2 << channels : 8); }

// Images.
constexpr uint64_t kImageOpening = 30'000;
constexpr uint64_t kIsolatedDecoder = 2'000'000;
constexpr uint64_t kImageByte = 1;
constexpr uint64_t kSurplusPngByte = 4000;
constexpr uint64_t kImageRow = 50;
constexpr uint64_t kImageSample = 3;
constexpr uint64_t CopiedBytes(uint64_t bytes) { return bytes / 4; }  // conversions are charged where they run
constexpr uint64_t kIsolatedSample = 15;
constexpr uint64_t kPlacedPixel = 2;

// Rendering.
constexpr uint64_t kMarkInBand = 120;
constexpr uint64_t kListElement = 20;
constexpr uint64_t StoredRun(uint64_t pixels, int bits) { return 10 + pixels * bits / 128; }
constexpr uint64_t PaintedRun(uint64_t pixels, int bits) { return 30 + pixels * (bits + 8) / 64; }
constexpr uint64_t CompositedRun(uint64_t pixels, int bytes) { return 40 + pixels * (bytes + 1) / 2; }
constexpr uint64_t kCountedPixel = 1;

}  // namespace inkcount::cost
