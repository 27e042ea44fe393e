// The elements of a display list, as the recorder writes them and replay reads them.
//
// An element is a header word, with the opcode in its low byte and its own length in words above that, and a payload.
// `object` fields are indices into the list's table of references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "xpsrip/base/box.h"
#include "xpsrip/dl/object_kind.h"
#include "xpsrip/dl/trapezoid.h"
#include "xpsrip/pm/ref.h"

namespace inkcount {

enum class DLOpcode : uint8_t {
  kFiller = 2,  // A voided element.
  kColor = 3,
  kShading = 4,
  kScreens = 5,
  kPushClip = 6,
  kPopClip = 7,
  kROP = 8,
  kPaintMode = 9,
  kAuxState = 10,
  kMask = 11,
  kImage = 12,
  kRect = 13,
  kTrapezoid = 14,
  kSpan = 18,
  kPattern = 19,
  kPatternOrigin = 20,
  kColorKeep = 21,
  kColorSpace = 22,
  kColorTransform = 23,
  kSoftMask = 24,
  kAlphaMode = 25,
  kBlendMode = 26,
  kAlpha = 27,
  kBeginGroup = 28,
  kEndGroup = 29,
  kObjectTag = 30,
  kErase = 31,
};

inline constexpr int kDLOpcodeBits = 8;

struct DLObjectElement {
  uint32_t object = 0;
};

struct DLScreensElement {
  uint32_t object;  // The first of `count` entries.
  int32_t count;
};

struct DLMaskElement {
  uint32_t object;
  int32_t x, y;
};

struct DLSoftMaskElement {
  uint32_t object;
  uint8_t outside;
};

struct DLSpanElement {
  int32_t y, x0, x1;
};

struct DLPointElement {
  int32_t x, y;
};

struct DLObjectTagElement {
  DLObjectKind kind;
  uint8_t mode;

  friend bool operator==(const DLObjectTagElement&, const DLObjectTagElement&) = default;
};

// The streams that are present follow it, the left one first.
struct DLTrapezoidElement {
  int32_t y, xl, xr, rows, dxl, dxr;
  bool hasLeftSteps, hasRightSteps;

  DLTrapezoid View() const {
    DLTrapezoid trapezoid{y, xl, xr, rows, dxl, dxr};
    const auto* steps = reinterpret_cast<const uint8_t*>(this + 1);
    if (hasLeftSteps) trapezoid.leftSteps = steps;
    if (hasRightSteps) trapezoid.rightSteps = steps + (hasLeftSteps ? trapezoid.stepBytes() : 0);
    return trapezoid;
  }
};

struct DLGroupElement {
  uint32_t object;  // The blend space.
  PixelBox box;     // Of the marks in the group.
  bool isolated, knockout;
  uint32_t toEnclosing;  // Words back to the enclosing group's element; 0 for none.
};

// A walk over a list, which must not be recorded into meanwhile.
class DLElementReader {
 public:
  DLElementReader(std::span<const uint32_t> words, std::span<const Ref<RefCounted>> objects)
      : at_(words.data()), end_(words.data() + words.size()), objects_(objects) {}

  bool done() const { return at_ == end_; }
  void Next() { at_ += *at_ >> kDLOpcodeBits; }

  DLOpcode opcode() const { return static_cast<DLOpcode>(*at_); }

  template <class Payload>
  const Payload& payload() const {
    return *std::launder(reinterpret_cast<const Payload*>(at_ + 1));
  }

  template <class T>
  Ref<T> object(uint32_t index) const {
    return StaticRefCast<T>(objects_[index]);
  }

  // The object of an element that has nothing else.
  template <class T>
  Ref<T> object() const {
    return object<T>(payload<DLObjectElement>().object);
  }

 private:
  const uint32_t* at_;
  const uint32_t* end_;
  std::span<const Ref<RefCounted>> objects_;
};

}  // namespace inkcount
