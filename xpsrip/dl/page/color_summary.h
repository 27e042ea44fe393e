// What can be said of a band's pixels from the colours that went into it, without rendering it.
#pragma once

#include <cstdint>

#include "xpsrip/base/color_format.h"
#include "xpsrip/dl/drawing_state.h"
#include "xpsrip/dl/pixmap.h"
#include "xpsrip/dl/status.h"

namespace inkcount {

class DLColorSummary {
 public:
  // The band holds nothing but this colour.
  void Reset(const DLColor& color, ColorFormat format);
  // Some of its pixels may have become this colour.
  void Add(const DLColor& color, ColorFormat format);
  // What its pixels may have become, when they may have become any colour or any gray.
  enum class Hue : uint8_t { kAny, kNeutral };
  void Forget(Hue hue);

  // Nothing but grays and black has been painted.
  bool neutral() const { return neutral_; }

  // kAllZero or kAllOnes when every byte of that plane is known to be 0 or 0xFF, else kOk.
  DLStatus Uniform(ColorFormat format, DLPlaneId plane) const;

 private:
  // The AND and the OR of all colours, the first component in the low byte.
  uint32_t common_ = 0;
  uint32_t any_ = ~0u;
  bool neutral_ = true;
};

// As black as the format can show; never for 16-bit components.
bool DLColorIsBlack(const DLColor& color, ColorFormat format);

}  // namespace inkcount
