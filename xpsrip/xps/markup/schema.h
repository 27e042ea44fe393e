// The form of the constant tables that tell the parser all it knows about an element: its name, its attributes and
// which children it takes in which order. What an element does is not here but in its handler class (element.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "xpsrip/xps/core/error.h"
#include "xpsrip/xps/markup/element_id.h"
#include "xpsrip/xps/markup/values.h"

namespace inkcount {

class XPSParser;
struct XPSAttributes;

struct XPSAttributeDesc {
  XPSNamespace ns;  // kNone: that of the element.
  XPSText name;
  XPSErrorCode (*parse)(XPSParser& parser, XPSText text, XPSAttributes& record);
};

// Bit i stands for the i-th attribute in an element's table.
using XPSAttributeMask = uint32_t;
inline constexpr XPSAttributeMask kXPSAllAttributes = ~XPSAttributeMask{0};

struct XPSContentTransition {
  XPSElementId child;
  uint8_t next;  // Index of the state that follows.
};

// One state of the automaton that checks an element's children.
struct XPSContentState {
  bool accepting;  // The element may end here.
  std::span<const XPSContentTransition> transitions;
};

// An element's attributes by name. A row's index plus one stands in the slot that its name gives, or in the first
// free slot after it; 0 marks a free slot. A table has at most half as many rows as slots, so a search soon meets a
// free slot, and it meets the rows of one name in the order of the table.
inline constexpr size_t kXPSAttributeSlots = 64;
using XPSAttributeSlots = std::array<uint8_t, kXPSAttributeSlots>;

// Of a name that is not empty.
constexpr size_t XPSAttributeSlotOf(std::string_view name) {
  const auto first = static_cast<unsigned char>(name.front());
  const auto last = static_cast<unsigned char>(name.back());
  return (name.size() * 11 + first * 5 + last) % kXPSAttributeSlots;
}

struct XPSElementInfo {
  std::span<const XPSAttributeDesc> attributes;
  std::span<const XPSContentState> content;  // The first is the start state.
  const XPSAttributeSlots* slots;            // Of the attributes.
};

struct XPSElementDesc {
  XPSElementId id;
  XPSNamespace ns;
  XPSText name;
  XPSElementInfo info;
};

const XPSElementDesc& XPSDescribeElement(XPSElementId id);

}  // namespace inkcount
