// A set of the single-bit enumerators of one enum: Flags<Pending> pending = {Pending::kColor, Pending::kClip}.
#pragma once

#include <initializer_list>
#include <type_traits>

namespace inkcount {

// Holds the set as one integer of the enum's underlying type; a lone enumerator converts
// implicitly, so whatever takes Flags also takes a single flag.
template <typename Enum>
class Flags {
 public:
  using Bits = std::underlying_type_t<Enum>;

  constexpr Flags() = default;
  constexpr Flags(Enum flag) : bits_(static_cast<Bits>(flag)) {}
  constexpr Flags(std::initializer_list<Enum> flags) {
    for (Enum flag : flags) set(flag);
  }

  constexpr Bits bits() const { return bits_; }
  constexpr bool empty() const { return bits_ == 0; }
  // Needs every flag in `all`, not just one; an empty `all` gives true.
  constexpr bool has(Flags all) const { return (bits_ & all.bits_) == all.bits_; }

  constexpr void set(Flags flags, bool on = true) {
    // The operators promote a narrow underlying type to int, hence the cast back.
    bits_ = static_cast<Bits>(on ? bits_ | flags.bits_ : bits_ & ~flags.bits_);
  }
  constexpr void clear(Flags flags) { set(flags, false); }

  // Found only if an operand is already a Flags.
  friend constexpr Flags operator|(Flags a, Flags b) {
    a.set(b);
    return a;
  }
  friend constexpr bool operator==(Flags, Flags) = default;

 private:
  Bits bits_ = 0;
};

}  // namespace inkcount
