// Ternary raster operations: the algebra of their codes and the kernels that apply them to rows of words.
//
// A code is a truth table: for pattern bit P, source bit S and destination bit D the result is bit 4P + 2S + D of the
// code. It acts on every bit of a word alone, so one kernel serves every pixel depth.
#pragma once

#include <array>
#include <cstdint>

namespace inkcount {

class Rop3 {
 public:
  constexpr explicit Rop3(uint8_t code) : code_(code) {}

  constexpr uint8_t code() const { return code_; }
  constexpr bool operator==(const Rop3&) const = default;

  constexpr bool usesPattern() const { return WithPattern(false) != WithPattern(true); }
  constexpr bool usesSource() const { return WithSource(false) != WithSource(true); }

  // The operation that remains when an operand is known to be all zeros or all ones.
  constexpr Rop3 WithPattern(bool ones) const { return Of(((ones ? code_ >> 4 : code_) & 0x0F) * 0x11); }
  constexpr Rop3 WithSource(bool ones) const { return Of(((ones ? code_ >> 2 : code_) & 0x33) * 0x05); }

  constexpr Rop3 WithSourceInverted() const { return Of(((code_ >> 2) & 0x33) | ((code_ & 0x33) << 2)); }

  // The same operation on complemented operands: what a code written for light does to ink.
  constexpr Rop3 Dual() const {
    int reversed = 0;
    for (int bit = 0; bit < 8; ++bit) reversed |= ((code_ >> bit) & 1) << (7 - bit);
    return Of(~reversed);
  }

 private:
  static constexpr Rop3 Of(int code) { return Rop3(static_cast<uint8_t>(code)); }

  uint8_t code_;
};

inline constexpr Rop3 kRop3Zeros{0x00};
inline constexpr Rop3 kRop3Ones{0xFF};
inline constexpr Rop3 kRop3Destination{0xAA};
inline constexpr Rop3 kRop3Source{0xCC};
inline constexpr Rop3 kRop3Pattern{0xF0};

// The operands of a kernel: rows of `count` words each. An operand that the code does not use may be null.
struct Rop3Rows {
  uint32_t* destination;
  const uint32_t* source;
  const uint32_t* pattern;
  const uint32_t* mask;  // Only bits that are set here change; the edges of a run are part of it.
  int count;
};

using Rop3Kernel = void (*)(const Rop3Rows&);

// Indexed by code.
extern const std::array<Rop3Kernel, 256> Rop3KernelTable;

}  // namespace inkcount
