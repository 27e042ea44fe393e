// The types of attribute values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xpsrip/xps/markup/namespaces.h"

namespace inkcount {

// A borrowed, NUL-terminated UTF-8 text, or no text at all (which is not the same as an empty one).
class XPSText {
 public:
  constexpr XPSText() = default;
  constexpr XPSText(const char* text) : XPSText(text, std::string_view(text).size()) {}
  // `text[size]` must be the terminator.
  constexpr XPSText(const char* text, size_t size) : text_(text), size_(size) {}

  constexpr explicit operator bool() const { return text_ != nullptr; }
  constexpr operator std::string_view() const { return view(); }
  constexpr std::string_view view() const { return {c_str(), size_}; }
  constexpr const char* c_str() const { return text_ ? text_ : ""; }

 private:
  const char* text_ = nullptr;
  size_t size_ = 0;
};

// A name whose prefix has been resolved.
struct XPSQName {
  XPSNamespace ns = XPSNamespace::kNone;
  XPSText local;

  explicit operator bool() const { return static_cast<bool>(local); }
};

// A rectangle in 1/96 inch.
struct XPSBox {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// m11, m12, m21, m22, offsetX, offsetY.
using XPSMatrixValue = std::array<double, 6>;

// The part names of an image and, when it is a colour-converted bitmap, of its profile.
struct XPSImageSource {
  XPSText image;
  XPSText profile;
};

enum class XPSST_SweepDirection : uint8_t { kClockwise, kCounterclockwise };
enum class XPSST_DashCap : uint8_t { kFlat, kRound, kSquare, kTriangle };
enum class XPSST_LineCap : uint8_t { kFlat, kRound, kSquare, kTriangle };
enum class XPSST_LineJoin : uint8_t { kMiter, kBevel, kRound };
enum class XPSST_TileMode : uint8_t { kNone, kTile, kFlipX, kFlipY, kFlipXY };
enum class XPSST_ClrIntMode : uint8_t { kScRgbLinearInterpolation, kSRgbLinearInterpolation };
enum class XPSST_SpreadMethod : uint8_t { kPad, kReflect, kRepeat };
enum class XPSST_FillRule : uint8_t { kEvenOdd, kNonZero };
enum class XPSST_EdgeMode : uint8_t { kAliased };
enum class XPSST_StyleSimulations : uint8_t { kNone, kItalicSimulation, kBoldSimulation, kBoldItalicSimulation };
enum class XPSST_ViewUnits : uint8_t { kAbsolute };
enum class XPSST_MappingMode : uint8_t { kAbsolute };
enum class XPSRelST_TargetMode : uint8_t { kExternal, kInternal };
enum class XPSDSST_FragmentType : uint8_t { kContent, kHeader, kFooter };

}  // namespace inkcount
