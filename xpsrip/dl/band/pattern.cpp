// Rendering of pattern cells, their mapping onto the device, and the cache of screened tiles.
#include "xpsrip/dl/band/pattern.h"

#include <numeric>
#include <utility>

#include "xpsrip/base/checked.h"
#include "xpsrip/dl/factories.h"
#include "xpsrip/dl/pixel_row.h"
#include "xpsrip/dl/replay.h"

namespace inkcount {
namespace {

// A tile only saves time, so no cache is emptied to make room for it.
constexpr PMFlags kTileFlags{PMFlag::kEngine, PMFlag::kNoReclaim};

struct CellPixel {
  int32_t column;
  int32_t row;
};

// Each repeat of the cell downwards moves its columns right by `phase`. With a cell of 8 by 4,
// phase 3 and origin (0, 0), pixel (5, 9) lies in repeat 2, so the shift is 6, the column
// FloorMod(-1, 8) = 7 and the row 1. Reducing the repeat number by the width first keeps the
// product small without changing the column, and the floor functions serve pixels left of or above
// the origin.
CellPixel Locate(const DLPlacedCell& pattern, int32_t x, int32_t y) {
  const DLPatternCell& cell = *pattern.cell;
  const int64_t down = int64_t{y} - pattern.originY;
  const int64_t shift = cell.phase == 0 ? 0 : FloorDiv(down, cell.height) % cell.width * cell.phase;
  return {static_cast<int32_t>(FloorMod(int64_t{x} - pattern.originX - shift, cell.width)),
          static_cast<int32_t>(FloorMod(down, cell.height))};
}

std::optional<uint8_t> UniformLevel(const DLPlacedCell& pattern, const DLScreenLevelCache* cache) {
  if (!cache) return std::nullopt;
  std::optional<uint8_t> level;
  for (int32_t y = 0; y < pattern.cell->height; ++y) {
    const DLRunClass row = cache->Classify({pattern.plane.row(y), static_cast<size_t>(pattern.cell->width)});
    // On the first row value_or compares the row's level with itself, so only later rows can
    // differ. One row that is mixed, or uniform at another level, ends the search.
    if (row.kind != DLRunClass::kUniform || row.level != level.value_or(row.level)) return std::nullopt;
    level = row.level;
  }
  return level;
}

// Screens the smallest area after which cell, screen and words all repeat.
bool FillTile(PMPool& pool, const DLPlacedCell& pattern, const DLHalftoner& halftoner, int64_t areaLimit,
              DLBandPatternTile& tile) {
  const DLScreenLevelCache* cache = halftoner.cache();
  // With a phase, the next repeat down starts at another column, so a plain rectangle could not be
  // repeated.
  if (pattern.cell->phase != 0 || (cache && cache->tilePhase() != 0)) return false;
  // Without a screen, a cell 12 pixels wide at 1 bit gives lcm(12, 32) = 96 pixels, which is 3
  // whole words a row. With one, the division below relies on the screen's tile width being a
  // multiple of the pixels in a word.
  const int64_t width = std::lcm(int64_t{pattern.cell->width}, cache ? cache->tileWidth() : halftoner.pixelsPerWord());
  const int64_t height = std::lcm(int64_t{pattern.cell->height}, cache ? cache->tileHeight() : 1);
  const size_t area = SizeProduct(width, height);
  if (area >= std::min<size_t>(areaLimit, INT32_MAX)) return false;

  tile.rowWords = static_cast<int32_t>(width / halftoner.pixelsPerWord());
  tile.height = static_cast<int32_t>(height);
  PoolBuffer<uint8_t> values;
  if (!values.Allocate(pool, width, kTileFlags)) return false;
  // Pack needs room for one word beyond its span. For all rows but the last that is the first word
  // of the next row, which is filled afterwards, so rows must be made from the top down; the last
  // row needs the extra word.
  if (!tile.words.Allocate(pool, area / halftoner.pixelsPerWord() + 1, kTileFlags)) return false;
  for (int32_t y = 0; y < tile.height; ++y) {
    pattern.ReadPixels(0, y, static_cast<int>(width), 1, values.data());
    halftoner.Pack(values.data(), {0, y, tile.rowWords}, tile.words.data() + ptrdiff_t{y} * tile.rowWords);
  }
  return true;
}

}  // namespace

DLStatus DLRenderBuildPatternCell(DLContext& context, ColorFormat format, DLPatternCell& cell) {
  if (cell.pixmap) return DLStatus::kOk;
  if (!cell.list) return DLStatus::kRefusedForCell;

  DLOwnedPixmap pixmap;
  const PixelBox box = PixelBox::FromSize(0, 0, cell.width, cell.height);
  RETURN_IF_FAILED(DLRasterCreate(DLContoneFormat(format), box, context.pool, pixmap));
  DLClearToPaper(pixmap);
  // Added after the clearing to paper, so that the mask starts at zero, with nothing drawn, and
  // comes last among the planes.
  pixmap.AddPlane(DLBitPlane(DLPlaneId::kMask, cell.width, cell.height));
  RETURN_IF_FAILED(pixmap.Allocate(context.pool, DLPlaneFill::kZero));

  const Ref<DLRenderer> renderer = DLRenderCreate(context, pixmap);
  if (!renderer) return DLStatus::kOutOfMemory;
  RETURN_IF_FAILED(renderer->DLSetPaintMode(DLPaintMode::kCovering));
  RETURN_IF_FAILED(DLReplay(*cell.list, *renderer));
  // The cell receives the pixmap only once the whole drawing has been replayed, so an early return
  // leaves no half-painted cell behind.
  cell.pixmap = std::move(pixmap);
  return DLStatus::kOk;
}

void DLPlacedCell::ReadPixels(int32_t x, int32_t y, int count, int pixelBytes, void* to) const {
  // The phase shift depends on y alone, so the place of the first pixel settles the whole row.
  const CellPixel first = Locate(*this, x, y);
  DLRepeatPixels(static_cast<uint8_t*>(to), plane.row(first.row), cell->width, first.column, count, pixelBytes);
}

void DLPlacedCell::ReadBits(int32_t x, int32_t y, DLRun run, uint32_t* to) const {
  const CellPixel first = Locate(*this, x, y);
  DLRenderRepeatBits(plane.wordRow(first.row), cell->width, first.column, run, to);
}

// The tile has the pattern's origin worked into it, so the origin is part of the key. The area
// limit is not: a tile already kept is returned whatever the limit. A failed attempt leaves
// nothing in the list, so the next call tries again.
Ref<DLBandPatternTile> DLRenderFetchPatternTile(PMPool& pool, const DLPlacedCell& pattern, const DLHalftoner& halftoner,
                                                int64_t areaLimit) {
  const DLBandPatternTile::Key key{pattern.plane.id, halftoner.bits(), halftoner.screen(), pattern.originX,
                                   pattern.originY};
  for (DLPatternTile* entry = pattern.cell->tiles.get(); entry; entry = entry->next.get()) {
    // The list may hold tiles of other families, so the cast below is valid only after this test.
    if (entry->family != DLPatternTile::Family::kBand) continue;
    if (auto* tile = static_cast<DLBandPatternTile*>(entry); tile->key == key) return Ref(tile);
  }

  Ref<DLBandPatternTile> tile = MakeRef<DLBandPatternTile>({pool, kTileFlags}, key);
  if (!tile) return nullptr;
  tile->uniformLevel = UniformLevel(pattern, halftoner.cache());
  if (!tile->uniformLevel && !FillTile(pool, pattern, halftoner, areaLimit, *tile)) return nullptr;
  pattern.cell->AddTile(tile);
  return tile;
}

}  // namespace inkcount
