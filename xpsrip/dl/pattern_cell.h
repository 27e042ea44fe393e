// The cell of a tiling pattern, and the device tiles that renderers make from it.
#pragma once

#include <cstdint>
#include <optional>

#include "xpsrip/dl/pixmap.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

class DLRecorder;

// A rendering of a cell, kept with it so that all the bands of a page share it. Each family of renderers derives its
// own and knows them by `family`. A tile must not hold a reference to its cell.
class DLPatternTile : public RefCounted {
 public:
  enum class Family { kBand, kGroup };

  explicit DLPatternTile(Family maker) : family(maker) {}

  const Family family;
  Ref<DLPatternTile> next;
};

class DLPatternCell final : public RefCounted {
 public:
  DLPatternCell(int32_t cellWidth, int32_t cellHeight, int32_t rowPhase = 0);
  ~DLPatternCell() override;

  // There is nothing to paint with.
  bool empty() const { return !list && !pixmap; }
  // Puts a tile at the head of the chain.
  void AddTile(Ref<DLPatternTile> tile);

  const int32_t width;  // In device pixels, at least 1.
  const int32_t height;
  const int32_t phase;                  // The horizontal shift of each vertical repeat.
  Ref<DLRecorder> list;                 // The drawing of one cell, at (0, 0).
  std::optional<DLOwnedPixmap> pixmap;  // Its pixels, once rendered: colour planes, then a mask or alpha plane.
  Ref<DLPatternTile> tiles;
};

}  // namespace inkcount
