// The selector. Whenever the raster operation, the paint mode, the colour or the clip changes, it reduces them to a
// plan, so that a mark need not think about any of them.
#pragma once

#include "xpsrip/dl/band/rop3.h"
#include "xpsrip/dl/drawing_state.h"

namespace inkcount {

// What the paint operand P is on all planes together.
enum class DLPlaneState { kMixed, kZeros, kOnes };

struct DLPaintState {
  Rop3 rop;  // As the caller gave it, with 1 as light.
  bool additive;
  DLPaintMode paintMode;
  DLPlaneState planeState;
  bool colorMarks;  // The colour differs from blank paper.
  bool clipMask;
  bool stencil;  // A pattern's mask is in force.

  friend bool operator==(const DLPaintState&, const DLPaintState&) = default;
};

// What the bits of a mask do.
enum class DLMaskUse {
  kLimit,     // Only set bits are painted.
  kInverted,  // Only clear bits are painted, as if they were set.
  kOpaque,    // Clear bits are painted too, whatever the stencil says.
};

struct DLPaintPlan {
  // All three act on the planes' own bits, and do not use P when it is all zeros or all ones.
  Rop3 sampleRop = kRop3Destination;  // S is an image's samples.
  Rop3 maskRop = kRop3Destination;    // S is 1 where a mask marks, also where the marking value is 0.
  Rop3 fillRop = kRop3Destination;    // Every pixel marks.

  bool erases = false;
  bool paintsFills = false;  // Images too.
  bool paintsMasks = false;

  bool clipMasked = false;
  bool stencilled = false;
  bool masksAreBoxes = false;  // Set and clear bits come out alike.
  DLMaskUse maskUse = DLMaskUse::kLimit;
  DLMaskUse imageMaskUse = DLMaskUse::kLimit;
};

DLPaintPlan DLRenderSelectOps(const DLPaintState& state);

}  // namespace inkcount
