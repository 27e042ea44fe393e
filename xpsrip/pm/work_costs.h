// What things cost on the work meter. A step is about a nanosecond of a current processor; the prices only need to be
// right within a factor of two or so. Those of pixels are for a run of them, since a single one takes less than a step.
//
// Work that takes more than one route, as a fill does through the scan or past it, is priced by a function of the work
// itself: each route calls it for what it does, so that a route that finds its rows or its bytes another way charges
// what the general one would, and a change of price reaches every route at once.
#pragma once

#include <cstdint>

namespace inkcount::cost {

// Memory; fresh pages have to be mapped and cleared.
constexpr uint64_t Allocation(uint64_t bytes) { return 30 + bytes / 4; }
constexpr uint64_t kHashCollision = 10;

// Parts and markup.
constexpr uint64_t kPiece = 50;
constexpr uint64_t DeflatedBytes(uint64_t bytes) { return 5 * bytes; }  // that zlib reads
constexpr uint64_t InflatedBytes(uint64_t bytes) { return bytes; }      // that zlib writes
constexpr uint64_t Inflation(uint64_t deflated, uint64_t inflated) {
  return DeflatedBytes(deflated) + InflatedBytes(inflated);
}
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
constexpr uint64_t kTile = 1000;
// A shape is scanned a stretch of rows at a time, the rows that the same edges cross, which a scan finds at once or row
// by row. A clip of pixels is met a band of its rows at a time, and cutting spans to a band's costs a step for each
// span that the cut passes.
constexpr uint64_t kEdgeInRow = 10;
constexpr uint64_t kClipSpan = 8;
constexpr uint64_t ScannedRows(uint64_t edges) { return (edges + 2) * kEdgeInRow; }
constexpr uint64_t ClippedSpans(uint64_t spans) { return spans * kClipSpan; }
constexpr uint64_t ClipBand(uint64_t spans) { return kEdgeInRow + ClippedSpans(spans); }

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
constexpr uint64_t kImageSample = 3;
// Rows handed to an image's cells, of which `read` are read and copied; conversions are charged where they run.
constexpr uint64_t ImageRows(uint64_t rows, uint64_t read, uint64_t rowBytes) {
  return 50 * rows + read * (rowBytes / 4);
}
constexpr uint64_t kIsolatedSample = 15;
constexpr uint64_t PlacedPixels(uint64_t pixels) { return 2 * pixels; }

// Rendering.
constexpr uint64_t kMarkInBand = 120;
constexpr uint64_t kListElement = 20;
// A stored run costs a step more for every kShortRunBits bits. A loop over runs that it knows to be shorter says so,
// and is spared measuring them.
constexpr uint64_t kShortRunBits = 128;
enum class RunBits { kAny, kFewerThanShort };
template <RunBits kBits = RunBits::kAny>
constexpr uint64_t StoredRun(uint64_t pixels, int bits) {
  return 10 + (kBits == RunBits::kFewerThanShort ? 0 : pixels * bits / kShortRunBits);
}
constexpr uint64_t StoredRows(uint64_t rows, uint64_t pixels, int bits) { return rows * StoredRun(pixels, bits); }
constexpr uint64_t PaintedRun(uint64_t pixels, int bits) { return 30 + pixels * (bits + 8) / 64; }
constexpr uint64_t PaintedRows(uint64_t rows, uint64_t pixels, int bits) { return rows * PaintedRun(pixels, bits); }
constexpr uint64_t CompositedRun(uint64_t pixels, int bytes) { return 40 + pixels * (bytes + 1) / 2; }
constexpr uint64_t kCountedPixel = 1;

}  // namespace inkcount::cost
