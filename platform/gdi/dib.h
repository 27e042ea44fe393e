// A device-independent bitmap within a record.
//
// Pixels are read where they lie, not converted first: a reduced page looks at few of them, and a scanned page of one
// bit a pixel would grow to 32 times its size.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "inkcount/emf.h"
#include "platform/gdi/basics.h"
#include "platform/gdi/budget.h"
#include "platform/gdi/canvas.h"

namespace inkcount::gdi {

// What the colour table holds.
enum class ColorUsage : uint32_t {
  kRgb,
  kPaletteIndices,
  kNone,  // Index 0 is black and every other white, as in a mask.
};

class Dib {
 public:
  // Nothing for a bitmap that is malformed, cut short or of an unknown kind. With `rows`, the bits hold only so many.
  static std::optional<Dib> Open(Bytes info, Bytes bits, ColorUsage usage, std::span<const Color> palette,
                                 Budget& budget, std::optional<uint32_t> rows = std::nullopt);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  bool bottomUp() const { return bottomUp_; }

  // Takes the fourth byte of each pixel of a bitmap of 32 bits for its alpha.
  void UseAlpha() { opaque_ = 0; }

  // Counted from the top left corner. What run-length codes pass over is a hole.
  Color At(int32_t x, int32_t y) const {
    const size_t row = bottomUp_ ? height_ - 1 - y : y, column = x;
    if (!expanded_.empty()) return colors_[expanded_[row * width_ + column]];
    const uint8_t* bytes = &bits_[row * rowBytes_];
    switch (bitsPerPixel_) {
      case 32: {
        const auto pixel = LoadUnaligned<uint32_t>(bytes + 4 * column);
        return hasFields_ ? FromFields(pixel) : pixel | opaque_;
      }
      case 24: return MakeColor(bytes[3 * column + 2], bytes[3 * column + 1], bytes[3 * column]);
      case 16: return FromFields(LoadUnaligned<uint16_t>(bytes + 2 * column));
      default: {
        const size_t bit = column * bitsPerPixel_;
        return colors_[1 + (bytes[bit / 8] >> (8 - bitsPerPixel_ - bit % 8) & ((1 << bitsPerPixel_) - 1))];
      }
    }
  }

 private:
  struct Field {
    uint32_t mask = 0;
    uint64_t scale = 0;  // 255 / mask, with 40 fraction bits.
  };

  explicit Dib(Budget& budget) : expanded_(budget) {}

  void ReadColors(Bytes table, size_t entrySize, ColorUsage usage, std::span<const Color> palette);
  void SetFields(const std::array<uint32_t, 3>& masks);
  Color FromFields(uint32_t pixel) const;
  bool ExpandRuns();

  int32_t width_ = 0;
  int32_t height_ = 0;
  bool bottomUp_ = true;
  int bitsPerPixel_ = 0;
  Bytes bits_;
  size_t rowBytes_ = 0;
  uint32_t opaque_ = kBlack;
  bool hasFields_ = false;
  std::array<Field, 3> fields_;         // Red, green, blue.
  std::array<Color, 257> colors_ = {};  // A hole, then the colour table.
  List<uint16_t> expanded_;             // Of a run-length coded bitmap: indices into colors_.
};

}  // namespace inkcount::gdi
