#include "xpsrip/dl/pattern_cell.h"

#include <utility>

#include "xpsrip/dl/recorder.h"

namespace inkcount {

DLPatternCell::DLPatternCell(int32_t cellWidth, int32_t cellHeight, int32_t rowPhase)
    : width(std::max(cellWidth, 1)), height(std::max(cellHeight, 1)), phase(rowPhase) {}

// A tile that a renderer still holds must not keep the rest of the chain alive.
DLPatternCell::~DLPatternCell() {
  while (tiles) tiles = std::move(tiles->next);
}

void DLPatternCell::AddTile(Ref<DLPatternTile> tile) {
  tile->next = std::move(tiles);
  tiles = std::move(tile);
}

}  // namespace inkcount
