// The engine's view of a brush. It does not know how a brush looks: the interpreter's brush objects derive from one of
// the three classes below and set a colour, paint a gradient or draw one tile when they are asked to.
//
// Every callback may change the constant alpha, which the engine puts back, and may answer kNothingToPaint for
// success. `colorContext` is the painted element's; the engine only hands it on.
#pragma once

#include <cstdint>

#include "xpsrip/base/matrix.h"
#include "xpsrip/pdi/error.h"

namespace inkcount {

struct PDIContext;
class RMInfo;
struct RMColorSpec;

enum class PDIBrushKind : uint32_t { kSolid = 0, kImage = 1, kVisual = 2, kLinearGradient = 3, kRadialGradient = 4 };

class PDIBrush {
 public:
  PDIBrushKind brushKind() const { return brushKind_; }

 protected:
  ~PDIBrush() = default;

 private:
  // The kind tells which of these a brush is.
  friend class PDISolidBrush;
  friend class PDIGradientBrush;
  friend class PDITileBrush;

  explicit PDIBrush(PDIBrushKind kind) : brushKind_(kind) {}

  PDIBrushKind brushKind_;
};

class PDISolidBrush : public PDIBrush {
 public:
  // Makes the brush's colour current and multiplies the constant alpha by the brush's own.
  virtual PDIError SetColor(PDIContext& context, RMInfo* colorContext) = 0;

 protected:
  PDISolidBrush() : PDIBrush(PDIBrushKind::kSolid) {}
  ~PDISolidBrush() = default;
};

class PDIGradientBrush : public PDIBrush {
 public:
  // Paints everything that the current clip lets through. The current path is free for the brush to use.
  virtual PDIError Paint(PDIContext& context, RMInfo* colorContext) = 0;

 protected:
  // kLinearGradient or kRadialGradient.
  explicit PDIGradientBrush(PDIBrushKind kind) : PDIBrush(kind) {}
  ~PDIGradientBrush() = default;
};

enum class PDITileMode : uint32_t {
  kNone = 0,  // A single tile.
  kTile = 1,
  kFlipX = 2,  // Every second column is mirrored.
  kFlipY = 3,
  kFlipXY = 4,
  kFlatTile = 5,  // The tile's average colour, over one tile.
  kFlatArea = 6,  // The same over the whole area.
};

struct PDITiling {
  PDIBox tile;       // In brush space.
  PDIMatrix matrix;  // From brush space to the user space in which the brush is used.
  PDITileMode mode = PDITileMode::kNone;
};

class PDITileBrush : public PDIBrush {
 public:
  const PDITiling& tiling() const { return tiling_; }

  // Draws one tile; the current matrix maps brush space to the device, and the clip lies within the tile. The engine
  // puts matrix, path and clip back afterwards.
  virtual PDIError DrawTile(PDIContext& context, RMInfo* colorContext) = 0;

  // Makes the average colour of tiles that are too small to draw current, as PDISolidBrush::SetColor would.
  virtual PDIError SetFlatColor(PDIContext& context, const RMColorSpec& color) = 0;

 protected:
  // kImage or kVisual.
  PDITileBrush(PDIBrushKind kind, const PDITiling& tiling) : PDIBrush(kind), tiling_(tiling) {}
  ~PDITileBrush() = default;

 private:
  PDITiling tiling_;
};

// What the engine makes of a callback's answer. `passed` is a failure that keeps its own code.
constexpr PDIError PDIBrushCallbackStatus(PDIError answer, PDIError passed = PDIError::kBrushCallbackFailed) {
  if (answer == PDIError::kOk || answer == PDIError::kNothingToPaint) return PDIError::kOk;
  return answer == passed ? answer : PDIError::kBrushCallbackFailed;
}

}  // namespace inkcount
