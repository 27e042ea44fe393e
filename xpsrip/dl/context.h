// What the display list needs to know of the graphics context that owns its targets.
#pragma once

#include <cstdint>

#include "xpsrip/ccm/environment.h"
#include "xpsrip/dl/image.h"
#include "xpsrip/pm/pool.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

inline constexpr int32_t kDLDefaultBandHeight = 128;

// The base of PDIContext. It outlives every target made with it.
struct DLContext {
  explicit DLContext(PMPool& jobPool) : pool(jobPool) {}

  PMPool& pool;
  RMClientKind clientKind = RMClientKind::kXPS;
  int32_t bandHeight = kDLDefaultBandHeight;
  bool transparency = false;      // Enabled for the current page.
  Ref<DLImage> softMask;          // The engine's current soft mask; a new page starts without one.
  bool nonIsolatedGroup = false;  // Set by DLSetNonIsolatedFlag.
  bool insidenessHit = false;     // Set by the insideness target once a mark has covered its probe.
};

// Notes that a group which is not isolated has begun.
inline void DLSetNonIsolatedFlag(DLContext& context) { context.nonIsolatedGroup = true; }

}  // namespace inkcount
