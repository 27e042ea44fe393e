// What it takes to bring pixels into a group's blend space.
#pragma once

#include <cstdint>

#include "xpsrip/dl/color_space.h"

namespace inkcount {

// Whether pixels of one space are pixels of the other as they stand. Null is the space of alpha-only groups.
inline bool DLXSamePixels(const DLColorSpace* a, const DLColorSpace* b) {
  return a == b || (a && b && DLConversion{*a, *b}.IsCopy());
}

struct DLXConversion {
  Ref<DLColorSpace> source;      // Null stands for the blend space.
  Ref<DLColorSpace> blendSpace;  // Null in an alpha-only group.
  Ref<RMData> transform;

  const Ref<DLColorSpace>& sourceSpace() const { return source ? source : blendSpace; }
  bool needed() const { return blendSpace && !DLXSamePixels(sourceSpace().get(), blendSpace.get()); }

  // Only when needed.
  DLStatus Convert(const uint8_t* in, uint8_t* out, int count) const {
    return DLColorConvertPixels({*source, *blendSpace, transform.get()}, in, out, count);
  }
};

}  // namespace inkcount
