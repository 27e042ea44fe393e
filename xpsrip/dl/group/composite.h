// The compositing arithmetic of the group renderers, one run of one row at a time.
//
// A group's alpha plane holds the group's own alpha a. Its colour plane holds the colour of the group and its backdrop
// together, whose alpha is union(a0, a); an isolated group has a0 = 0. Where that alpha is 0 the colour means nothing:
// it never reaches a result, so nobody has to clear it.
#pragma once

#include <cstdint>

#include "xpsrip/dl/group/blend.h"
#include "xpsrip/dl/group/coverage.h"

namespace inkcount {

// `count` neighbouring pixels of a group and of its backdrop.
template <typename Sample>
struct DLXRun {
  Sample* color = nullptr;  // Null in an alpha-only group, like the backdrop's.
  uint8_t* alpha = nullptr;
  uint8_t* shape = nullptr;  // Null unless the group keeps a shape plane.
  const Sample* backdropColor = nullptr;
  const uint8_t* backdropAlpha = nullptr;  // Null in an isolated group.
  int count = 0;
};

template <typename Sample, int Channels>
struct DLXCompositor {
  // Composites one source colour a pixel into the run. In a knockout group the source replaces, as far as its shape
  // reaches, what earlier marks of the group left.
  static void Composite(const DLXRun<Sample>& run, const Sample* source, const DLXCoverage& coverage, bool knockout,
                        DLXBlendFn<Sample> blend);

  // Takes the backdrop's share out of the colours of a finished non-isolated group.
  static void RemoveBackdrop(const DLXRun<Sample>& run);

  // Composites a finished non-isolated group in the normal mode over the run that was its backdrop, unchanged since.
  // The group's colours show that backdrop already: they are weighed against the run's, in one division, by what
  // taking the backdrop out and compositing the rest with `coverage` would leave of each, so nothing is rounded on the
  // way. `groupAlpha` is the group's own.
  static void CompositeGroup(const DLXRun<Sample>& run, const Sample* groupColor, const uint8_t* groupAlpha,
                             const DLXCoverage& coverage);

  // Replaces the colours by what they show over one opaque background colour a pixel. Alpha stays.
  static void Flatten(const DLXRun<Sample>& run, const Sample* background);
};

}  // namespace inkcount
