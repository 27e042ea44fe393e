// Pattern cells as band renderers use them: rendered once at 8 bits, then read through one mapping.
//
// At 8 and 32 bits a row of the pattern is a few block copies out of the cell, and a stencil row likewise, so a ready
// tile would gain nothing. Below 8 bits every pixel must be screened, and there the result is kept with the cell for
// all the bands of the page.
#pragma once

#include <cstdint>
#include <optional>

#include "xpsrip/dl/band/bit_row.h"
#include "xpsrip/dl/band/halftoner.h"
#include "xpsrip/dl/context.h"
#include "xpsrip/dl/pattern_cell.h"
#include "xpsrip/pm/buffer.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

// Gives a cell that has only its drawing the pixels too: colour planes of the format's colorants, blank where nothing
// is drawn, and last the mask of what is. A failure leaves the cell as it was.
DLStatus DLRenderBuildPatternCell(DLContext& context, ColorFormat format, DLPatternCell& cell);

// One plane of a rendered cell, repeated over the device from an origin.
struct DLPlacedCell {
  Ref<DLPatternCell> cell;
  DLPixmapPlane plane;
  int32_t originX = 0;
  int32_t originY = 0;

  // Each reads the pattern from device pixel (x, y) on: pixels of one or four bytes, or bits into the run's columns.
  void ReadPixels(int32_t x, int32_t y, int count, int pixelBytes, void* to) const;
  void ReadBits(int32_t x, int32_t y, DLRun run, uint32_t* to) const;
};

// A cell's plane at one depth, screen and origin. It is anchored at device pixel (0, 0).
class DLBandPatternTile final : public DLPatternTile {
 public:
  struct Key {
    DLPlaneId plane;
    int bits;
    Ref<DLScreen> screen;
    int32_t originX;
    int32_t originY;

    bool operator==(const Key&) const = default;
  };

  explicit DLBandPatternTile(const Key& madeFor) : DLPatternTile(Family::kBand), key(madeFor) {}

  const Key key;
  std::optional<uint8_t> uniformLevel;  // When the screen leaves nothing of the pattern; there are no words then.
  int32_t rowWords = 0;
  int32_t height = 0;
  PoolBuffer<uint32_t> words;
};

// Finds or makes the tile. Null, which is no failure, when it would reach `areaLimit` pixels, when cell or screen shift
// from one repeat to the next, or without memory.
Ref<DLBandPatternTile> DLRenderFetchPatternTile(PMPool& pool, const DLPlacedCell& pattern, const DLHalftoner& halftoner,
                                                int64_t areaLimit);

}  // namespace inkcount
