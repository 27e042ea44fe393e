// The paint of one band plane: the operand P of the raster operation, as words for any run of any row.
#pragma once

#include <array>
#include <cstdint>
#include <variant>

#include "xpsrip/dl/band/bit_row.h"
#include "xpsrip/dl/band/halftoner.h"
#include "xpsrip/dl/band/pattern.h"
#include "xpsrip/dl/drawing_state.h"

namespace inkcount {

class DLPlaneColor {
 public:
  // `words` is a band row and one word more, and is this plane's alone. `values` holds a byte for each pixel of those
  // words and keeps nothing between calls.
  DLPlaneColor(int bits, int32_t bandX, uint32_t* words, uint8_t* values)
      : halftoner_(bits), bandX_(bandX), words_(words), values_(values) {}

  DLHalftoner& halftoner() { return halftoner_; }

  // A plane of 32 bits takes three components from `colorant` on, any other just that one. Only a screen's tile can
  // fail; the paint is then the unscreened level.
  void SetWord(uint32_t word) { source_ = word; }
  DLStatus SetColor(const DLColor& color, int colorant);
  DLStatus SetShading(const DLShading& shading, int colorant);
  void SetPattern(PMPool& pool, DLPlacedCell pattern, int64_t tileAreaLimit);

  // Null unless the paint is one word everywhere.
  const uint32_t* solidWord() const { return std::get_if<uint32_t>(&source_); }

  // The words of a run of band columns on device row y, valid until the next call.
  const uint32_t* Row(int32_t y, DLRun run);

 private:
  // Ready words that repeat from device pixel (0, 0).
  struct Tile {
    Ref<RefCounted> owner;
    const uint32_t* words;
    int32_t rowWords;
    int32_t height;
    int32_t shiftWords;  // To the right, at each vertical repeat.
  };

  // One component of a shading in 16.16 fixed point. The sums wrap, which is exact wherever the value itself fits.
  struct Ramp {
    uint32_t atOrigin = 0;
    uint32_t dx = 0;
    uint32_t dy = 0;

    uint32_t At(int32_t x, int32_t y) const { return atOrigin + x * dx + y * dy; }
  };

  struct Shading {
    std::array<Ramp, 3> ramps;
    bool rowsAlike;  // Then the words made for one row serve all the others.
    int madeFirst = 0;
    int madeEnd = 0;
  };

  int bits() const { return halftoner_.bits(); }

  void MakeRow(uint32_t word, DLWordSpan span, uint32_t* to);
  void MakeRow(const Tile& tile, DLWordSpan span, uint32_t* to);
  void MakeRow(Shading& shading, DLWordSpan span, uint32_t* to);
  void MakeRow(const DLPlacedCell& pattern, DLWordSpan span, uint32_t* to);

  std::variant<uint32_t, Tile, Shading, DLPlacedCell> source_;
  DLHalftoner halftoner_;
  int32_t bandX_;
  uint32_t* words_;
  uint8_t* values_;
};

}  // namespace inkcount
