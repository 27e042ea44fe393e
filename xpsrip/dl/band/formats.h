// The pixel formats that bands are painted in, and the little that tells them apart.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "xpsrip/base/color_format.h"
#include "xpsrip/dl/pixmap.h"
#include "xpsrip/dl/renderer.h"

namespace inkcount {

struct DLBandFormat {
  ColorFormat colorFormat;
  DLRendererKind kind;
  std::optional<DLPlaneId> commonPlane;  // A plane of an image or a cell that serves every colorant.
  uint32_t missingPlaneWord = 0;         // What a pattern paints where its cell has no plane for the colorant.

  int bits() const { return BitsPerPixel(colorFormat); }
  bool additive() const { return IsAdditive(colorFormat); }

  // The index of a plane's colour byte and screen; nothing for a plane that is not one of the format's.
  std::optional<int> ColorantOf(DLPlaneId id) const {
    const auto ids = DLPlaneIdsForFormat(colorFormat);
    const auto found = std::find(ids.begin(), ids.end(), id);
    return found == ids.end() ? std::nullopt : std::optional(static_cast<int>(found - ids.begin()));
  }

  // The plane of an image or a cell that a band plane is painted from, or null.
  const DLPixmapPlane* ServingPlane(const DLPixmap& source, DLPlaneId id) const {
    for (const DLPixmapPlane& plane : source.planes()) {
      if (plane.id == id || plane.id == commonPlane) return plane.data ? &plane : nullptr;
    }
    return nullptr;
  }
};

inline constexpr std::array<DLBandFormat, 14> kDLBandFormats{{
    {ColorFormat::kK1, DLRendererKind::kK1},
    {ColorFormat::kK2, DLRendererKind::kK2},
    {ColorFormat::kK4, DLRendererKind::kK4},
    {ColorFormat::kK8, DLRendererKind::kK8},
    {ColorFormat::kCMY1, DLRendererKind::kCmy1, DLPlaneId::kBlack},
    {ColorFormat::kCMY2, DLRendererKind::kCmy2, DLPlaneId::kBlack},
    {ColorFormat::kCMY4, DLRendererKind::kCmy4, DLPlaneId::kBlack},
    {ColorFormat::kCMY8, DLRendererKind::kCmy8, DLPlaneId::kBlack},
    {ColorFormat::kCMYK1, DLRendererKind::kCmyk1},
    {ColorFormat::kCMYK2, DLRendererKind::kCmyk2},
    {ColorFormat::kCMYK4, DLRendererKind::kCmyk4},
    {ColorFormat::kCMYK8, DLRendererKind::kCmyk8},
    {ColorFormat::kRGB8, DLRendererKind::kRgb8, DLPlaneId::kGray, 0xFFFFFFFF},
    {ColorFormat::kRGB8i32, DLRendererKind::kRgb8i32, DLPlaneId::kGray, 0x3FFFFFFF},
}};

inline constexpr DLBandFormat kDLTagFormat{ColorFormat::kTags, DLRendererKind::kTags};

// Pixels of the interleaved RGB plane: blue in the low byte, and in the top byte whatever the caller leaves there.
constexpr uint32_t DLRgbWord(uint32_t red, uint32_t green, uint32_t blue) { return red << 16 | green << 8 | blue; }

}  // namespace inkcount
