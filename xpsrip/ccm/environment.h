// What the colour layer needs from the layers above it.
#pragma once

#include <cstdint>

#include "xpsrip/base/bytes.h"
#include "xpsrip/base/color_format.h"
#include "xpsrip/pm/pool.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

// A colorant's halftone screen or table. The colour layer chooses, holds and hands out these objects, but only their
// maker knows what is inside: the display list derives its screens from this class.
class RMColorantObject : public RefCounted {};

// One screen to be made. The factory copies what it needs of the data.
struct RMScreenSpec {
  enum class Kind {
    kThreshold,  // 1-bit device: width x height thresholds
    kMapped,     // 2- or 4-bit device: width x height thresholds and a level map
    kLevels,     // 2- or 4-bit device: 2^bits - 1 ascending thresholds at each of the width x height positions
  };

  Kind kind = Kind::kThreshold;
  int width = 0;
  int height = 0;
  int bits = 1;  // per colorant of the device
  Bytes thresholds;
  Bytes levelMap;  // 256 entries, kMapped only
};

// Null when memory runs out.
using RMScreenFactory = Ref<RMColorantObject> (*)(PMPool& pool, const RMScreenSpec& spec);

// The interpreter that drives the RIP. The built-in configuration serves the XPS interpreter only.
enum class RMClientKind : uint8_t {
  kOther = 0,
  kDefault = 1,
  kHairlines = 2,  // thin strokes have no width, and only the touched-pixel rule paints them
  kXPS = 6,
};

struct RMEnvironment {
  PMPool* pool = nullptr;
  ColorFormat pageFormat = ColorFormat::kNone;
  RMClientKind clientKind = RMClientKind::kXPS;
  RMScreenFactory makeScreen = nullptr;  // needed below 8 bits per colorant
};

}  // namespace inkcount
