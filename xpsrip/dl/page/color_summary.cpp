/*
 * Keeps the AND and the OR of the packed colours painted into a band, so that a plane can be
 * answered as all 0 or all 0xFF without rendering. Reset starts both from one colour, each Add can
 * only lose certainty, and after Forget nothing is certain until the next Reset.
 */
#include "xpsrip/dl/page/color_summary.h"

#include <algorithm>

namespace inkcount {
namespace {

uint32_t Packed(const DLColor& color) { return color[0] | color[1] << 8 | color[2] << 16 | uint32_t{color[3]} << 24; }

bool IsNeutral(const DLColor& color, ColorFormat format) {
  const bool gray = color[0] == color[1] && color[1] == color[2];
  switch (ComponentCount(format)) {
    case 3: return gray;
    // With four components the first three must be equal and either 0 or the same as the fourth:
    // (0, 0, 0, 90) and (90, 90, 90, 90) are neutral, (50, 50, 50, 90) is not.
    case 4: return gray && (color[0] == 0 || color[0] == color[3]);
    default: return true;
  }
}

// The components that a plane shows.
uint32_t PlaneComponents(ColorFormat format, DLPlaneId plane) {
  if (IsInterleaved(format)) return ComponentCount(format) == 3 ? 0xFFFFFF : ~0u;
  const std::span<const DLPlaneId> ids = DLPlaneIdsForFormat(format);
  const auto found = std::find(ids.begin(), ids.end(), plane);
  return found == ids.end() ? ~0u : 0xFFu << 8 * (found - ids.begin());
}

}  // namespace

void DLColorSummary::Reset(const DLColor& color, ColorFormat format) {
  common_ = any_ = Packed(color);
  neutral_ = IsNeutral(color, format);
}

void DLColorSummary::Add(const DLColor& color, ColorFormat format) {
  common_ &= Packed(color);
  any_ |= Packed(color);
  neutral_ = neutral_ && IsNeutral(color, format);
}

void DLColorSummary::Forget(Hue hue) {
  common_ = 0;
  any_ = ~0u;
  neutral_ = neutral_ && hue == Hue::kNeutral;
}

DLStatus DLColorSummary::Uniform(ColorFormat format, DLPlaneId plane) const {
  const uint32_t components = PlaneComponents(format, plane);
  // For separate planes, (255, 0, 0) and (255, 10, 0) give an AND of 0x0000FF and an OR of
  // 0x000AFF: the first plane is all ones, the third all zero, and the second must be rendered.
  if ((common_ & components) == components) return DLStatus::kAllOnes;
  return (any_ & components) == 0 ? DLStatus::kAllZero : DLStatus::kOk;
}

bool DLColorIsBlack(const DLColor& color, ColorFormat format) {
  if (BitsPerComponent(format) > 8) return false;
  const auto dark = static_cast<uint8_t>(~DLPaperValue(format));
  const bool firstThreeDark = color[0] == dark && color[1] == dark && color[2] == dark;
  switch (ComponentCount(format)) {
    case 1: return color[0] == dark;
    case 3: return firstThreeDark;
    case 4: return firstThreeDark || color[3] == dark;
    default: return false;
  }
}

}  // namespace inkcount
