// What a group paints with: a constant colour, a shading or a pattern, handed out as rows in the blend space.
//
// A constant colour is a row too, grown to the longest run painted with it. The compositing loops then know one kind of
// source, and an opaque fill is a copy out of the first-level cache.
#pragma once

#include <cstdint>

#include "xpsrip/dl/drawing_state.h"
#include "xpsrip/dl/group/painter.h"
#include "xpsrip/dl/group/tile.h"

namespace inkcount {

class DLXColorSource {
 public:
  // `row` has room for the longest run. Without a blend space only a pattern's alpha is ever of use.
  DLXColorSource(DLContext& context, Ref<DLColorSpace> blendSpace, uint8_t* row);

  // From the current colour space into the blend space.
  const DLXConversion& conversion() const { return conversion_; }
  bool isPlainColor() const { return !paint_.tile && !paint_.shaded; }

  // The colour in force is not converted again.
  void SetColorSpace(Ref<DLColorSpace> space) { conversion_.source = std::move(space); }
  void SetColorTransform(Ref<RMData> transform) { conversion_.transform = std::move(transform); }

  // Each drops the pattern, also when it fails; but the alpha of a pattern goes on acting under SetColorKeep.
  DLStatus SetColor(const DLColor& color);
  DLStatus SetShading(const DLShading& shading);
  DLStatus SetPattern(Ref<DLPatternCell> cell);
  DLStatus SetColorKeep(const DLColor& color);
  void SetPatternOrigin(int32_t x, int32_t y);

  // Goes on with the colour state of the group that was painted in last.
  DLStatus ContinueFrom(const DLXColorSource& other);

  void LatchBackground() { background_ = paint_.color; }

  // These rows last until the next one is asked for.
  const uint8_t* ConstantRow(int count) { return count <= constantCount_ ? row_ : GrowConstantRow(count); }
  const uint8_t* BackgroundRow(int count);
  DLStatus Row(const DLXSpan& span, const uint8_t*& row);

  // Fills `out` and returns it, or null where no pattern limits the alpha.
  const uint8_t* PatternAlphaRow(const DLXSpan& span, uint8_t* out) const;

 private:
  struct Paint {
    DLColor color{};  // In the blend space.
    bool shaded = false;
    bool tileGivesColor = false;
    Ref<DLPatternCell> cell;
    Ref<DLXTile> tile;
    int32_t originX = 0;
    int32_t originY = 0;
    // The colour or the shading as it was given, for a group of another blend space. Null until there is one.
    Ref<DLColorSpace> givenSpace;
    DLShading given;
  };

  void DropPattern();
  const uint8_t* GrowConstantRow(int count);
  DLStatus ShadeRow(const DLXSpan& span);

  DLContext& context_;
  DLXConversion conversion_;
  const size_t pixelBytes_;
  uint8_t* const row_;
  int constantCount_ = 0;  // Pixels at the start of the row that hold the constant colour.
  Paint paint_;
  DLColor background_{};
};

}  // namespace inkcount
