// The plain values that make up a target's drawing state.
#pragma once

#include <array>
#include <cstdint>

#include "xpsrip/base/box.h"
#include "xpsrip/dl/color_space.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

// The components of the current colour space (or of the target's format) in their order, one byte each; two bytes
// each, in the machine's order, in a space of 16 bits. Unused bytes are 0.
using DLColor = std::array<uint8_t, 16>;

// A colour that changes linearly over the device.
struct DLShading {
  static constexpr int kMaxComponents = 4;

  int32_t x = 0;  // The pixel that has `color`.
  int32_t y = 0;
  std::array<int32_t, kMaxComponents> dx{};  // Change from one pixel to the next, in 16.16 fixed point.
  std::array<int32_t, kMaxComponents> dy{};
  DLColor color{};
};

// Ternary raster operations over paint P, source S and destination D, with 1 as light: the result is bit 4P + 2S + D.
inline constexpr uint8_t kRopBlack = 0x00;
inline constexpr uint8_t kRopPaintAndKeep = 0xA0;
inline constexpr uint8_t kRopPaint = 0xB8;  // P where S is 0, as under a fill or a set mask bit. The initial code.
inline constexpr uint8_t kRopCopySource = 0xCC;
inline constexpr uint8_t kRopCopyPaint = 0xF0;
inline constexpr uint8_t kRopStencil = 0xFC;

// Which of a mark's blank pixels are painted. Bit 0 takes in the clear bits of a mask and bit 1 those of a pattern's
// mask; in the first two modes a colour without ink paints nothing.
enum class DLPaintMode : uint32_t {
  kTransparent = 0,
  kOpaqueSource = 1,
  kOpaquePattern = 2,
  kOpaque = 3,
  kCovering = 4,  // Exactly the pixels of the shape, in any colour: the mode of XPS pages.
};

constexpr bool DLPaintModeIncludes(DLPaintMode mode, DLPaintMode part) {
  return (ToNumber(mode) & ToNumber(part)) != 0;
}

// Carried along for the client; no target acts on it.
using DLAuxState = std::array<uint32_t, 3>;

// Whether constant alpha and soft mask count as opacity or as shape.
enum class DLAlphaMode : uint32_t { kOpacity = 0, kShape = 1 };

// Values without a name blend normally.
enum class DLBlendMode : uint32_t {
  kNormal = 0,
  kMultiply = 3,
  kScreen = 4,
  kDifference = 5,
  kDarken = 6,
  kLighten = 7,
  kColorDodge = 8,
  kColorBurn = 9,
  kExclusion = 10,
  kHardLight = 11,
  kOverlay = 12,
  kSoftLight = 13,
  kLuminosity = 14,
  kHue = 15,
  kSaturation = 16,
  kColor = 17,
};

inline constexpr uint8_t kDLOpaque = 255;

struct DLGroupParams {
  Ref<DLColorSpace> blendSpace;  // Null for that of the enclosing group.
  bool knockout = false;
  bool isolated = false;
  PixelBox box;
};

// The most groups that are open on a page at once.
inline constexpr int kDLMaxOpenGroups = 31;

}  // namespace inkcount
