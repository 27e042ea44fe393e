// Every mode is written once, for light. Its form for ink is the same function between two complements.
#include "xpsrip/dl/group/blend.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace inkcount {
namespace {

using Level = int64_t;
using Rgb = std::array<Level, 3>;

// The arithmetic of one sample width. `s` is the source, `b` what lies under it.
template <typename Sample>
struct Modes {
  // Level has 64 bits because 16-bit products such as 2 * s * b come near 2^33.
  static constexpr Level kMax = std::numeric_limits<Sample>::max();

  // Rounds down: in 8 bits, 128 * 128 / 255 gives 64. Full scale leaves the other operand as it
  // is.
  static Level Multiply(Level s, Level b) { return s * b / kMax; }
  static Level Screen(Level s, Level b) { return kMax - Multiply(kMax - s, kMax - b); }
  static Level Difference(Level s, Level b) { return s > b ? s - b : b - s; }
  static Level Darken(Level s, Level b) { return std::min(s, b); }
  static Level Lighten(Level s, Level b) { return std::max(s, b); }
  static Level ColorDodge(Level s, Level b) {
    // The test keeps the divisor above zero and the quotient below kMax: 128 over 64 gives 64 *
    // 255 / 127 = 128. Past it the result saturates, but a backdrop of 0 stays 0 even under a full
    // source.
    if (kMax - s > b) return b * kMax / (kMax - s);
    return b > 0 ? kMax : 0;
  }
  static Level ColorBurn(Level s, Level b) { return kMax - ColorDodge(kMax - s, kMax - b); }
  // No clamp is needed: the exact value lies in 0..kMax, and rounding the product down lifts it at
  // most to the next whole number.
  static Level Exclusion(Level s, Level b) { return s + b - Multiply(2 * s, b); }
  static Level HardLight(Level s, Level b) {
    // kMax is odd, so s and its complement fall in different branches (127 and 128 in 8 bits), and
    // these mirror each other exactly. DLXSelectBlend relies on it when it returns hard light and
    // overlay without OnInk.
    return s <= kMax / 2 ? Multiply(2 * s, b) : kMax - Multiply(2 * (kMax - s), kMax - b);
  }
  static Level Overlay(Level s, Level b) { return HardLight(b, s); }
  // The screen is weighted by b and the product by kMax - b: 255 over 128 gives 128 + 63 = 191.
  static Level SoftLight(Level s, Level b) { return Multiply(Screen(s, b), b) + Multiply(Multiply(s, b), kMax - b); }

  static Rgb Luminosity(const Rgb& s, const Rgb& b) { return SetLum(b, Lum(s)); }
  // SetSat must come first: it moves the lowest component to 0 and so loses the luminosity, which
  // SetLum then sets.
  static Rgb Hue(const Rgb& s, const Rgb& b) { return SetLum(SetSat(s, Sat(b)), Lum(b)); }
  static Rgb Saturation(const Rgb& s, const Rgb& b) { return SetLum(SetSat(b, Sat(s)), Lum(b)); }
  static Rgb Color(const Rgb& s, const Rgb& b) { return SetLum(s, Lum(b)); }

 private:
  static Level Min(const Rgb& c) { return std::min({c[0], c[1], c[2]}); }
  static Level Max(const Rgb& c) { return std::max({c[0], c[1], c[2]}); }
  static Level Sat(const Rgb& c) { return Max(c) - Min(c); }

  // The 8-bit weights add up to 255/256, so 8-bit white has the luminosity 254.
  static Level Lum(const Rgb& c) {
    const Level lum = sizeof(Sample) == 1 ? (77 * c[0] + 150 * c[1] + 28 * c[2] + 128) >> 8
                                          : (1229 * c[0] + 2416 * c[1] + 451 * c[2] + 2048) >> 12;
    return std::clamp<Level>(lum, 0, kMax);
  }

  // Stretches the components so that the lowest becomes 0 and the highest the saturation: (50,
  // 100, 200) at 75 gives (0, 25, 75). A gray has no range to divide by and becomes 0 throughout.
  static Rgb SetSat(Rgb c, Level saturation) {
    const Level low = Min(c);
    const Level range = Sat(c);
    for (Level& v : c) v = range > 0 ? (v - low) * saturation / range : 0;
    return c;
  }

  // Shifts the colour to the luminosity, then pulls it towards the gray of that luminosity until it is in range.
  static Rgb SetLum(Rgb c, Level luminosity) {
    // In 8 bits, (200, 100, 50) has the luminosity 124. Moved to 200 it becomes (276, 176, 126),
    // and the pull towards 200 gives (255, 183, 147).
    const Level shift = luminosity - Lum(c);
    for (Level& v : c) v += shift;
    const Level gray = Lum(c);
    const Level low = Min(c);
    const Level high = Max(c);
    // The loop overwrites c, so gray, low and high are measured before it. Lum keeps gray in
    // 0..kMax, hence both divisors are positive where they are used. If both ends are out of
    // range, both steps apply, and each only brings v nearer to gray.
    for (Level& v : c) {
      if (low < 0) v = gray + (v - gray) * gray / (gray - low);
      if (high > kMax) v = gray + (v - gray) * (kMax - gray) / (high - gray);
    }
    return c;
  }
};

template <typename Sample, int Channels, Level (*Mode)(Level, Level)>
void Separable(const Sample* source, const Sample* backdrop, Sample* result) {
  for (int c = 0; c < Channels; ++c) result[c] = static_cast<Sample>(Mode(source[c], backdrop[c]));
}

// A lone channel, and the black of four, is pure luminosity: it follows whichever colour gives the result its own.
template <typename Sample, int Channels, Rgb (*Mode)(const Rgb&, const Rgb&)>
void NonSeparable(const Sample* source, const Sample* backdrop, Sample* result) {
  if constexpr (Channels >= 3) {
    const Rgb mixed = Mode({source[0], source[1], source[2]}, {backdrop[0], backdrop[1], backdrop[2]});
    for (int c = 0; c < 3; ++c) result[c] = static_cast<Sample>(std::clamp<Level>(mixed[c], 0, Modes<Sample>::kMax));
  }
  if constexpr (Channels != 3) {
    result[Channels - 1] = (Mode == &Modes<Sample>::Luminosity ? source : backdrop)[Channels - 1];
  }
}

template <typename Sample, int Channels, DLXBlendFn<Sample> Blend>
void OnInk(const Sample* source, const Sample* backdrop, Sample* result) {
  Sample sourceLight[Channels];
  Sample backdropLight[Channels];
  for (int c = 0; c < Channels; ++c) {
    // The complement cut to the sample's width is kMax - v. Multiplying the 8-bit inks 55 and 155
    // thus takes the lights 200 and 100 to 78, which is the ink 177.
    sourceLight[c] = static_cast<Sample>(~source[c]);
    backdropLight[c] = static_cast<Sample>(~backdrop[c]);
  }
  Blend(sourceLight, backdropLight, result);
  for (int c = 0; c < Channels; ++c) result[c] = static_cast<Sample>(~result[c]);
}

template <typename Sample, int Channels, DLXBlendFn<Sample> Blend>
DLXBlendFn<Sample> Choose(bool ink) {
  return ink ? &OnInk<Sample, Channels, Blend> : Blend;
}

}  // namespace

template <typename S, int N>
DLXBlendFn<S> DLXSelectBlend(DLBlendMode mode, bool subtractive) {
  using M = Modes<S>;
  switch (mode) {
    case DLBlendMode::kMultiply: return Choose<S, N, Separable<S, N, M::Multiply>>(subtractive);
    case DLBlendMode::kScreen: return Choose<S, N, Separable<S, N, M::Screen>>(subtractive);
    case DLBlendMode::kDifference: return Choose<S, N, Separable<S, N, M::Difference>>(subtractive);
    case DLBlendMode::kDarken: return Choose<S, N, Separable<S, N, M::Darken>>(subtractive);
    case DLBlendMode::kLighten: return Choose<S, N, Separable<S, N, M::Lighten>>(subtractive);
    case DLBlendMode::kColorDodge: return Choose<S, N, Separable<S, N, M::ColorDodge>>(subtractive);
    case DLBlendMode::kColorBurn: return Choose<S, N, Separable<S, N, M::ColorBurn>>(subtractive);
    case DLBlendMode::kExclusion: return Choose<S, N, Separable<S, N, M::Exclusion>>(subtractive);
    // These three are their own complements, soft light but for rounding.
    case DLBlendMode::kHardLight: return Separable<S, N, M::HardLight>;
    case DLBlendMode::kOverlay: return Separable<S, N, M::Overlay>;
    case DLBlendMode::kSoftLight: return Separable<S, N, M::SoftLight>;
    case DLBlendMode::kLuminosity: return Choose<S, N, NonSeparable<S, N, M::Luminosity>>(subtractive);
    case DLBlendMode::kHue: return Choose<S, N, NonSeparable<S, N, M::Hue>>(subtractive);
    case DLBlendMode::kSaturation: return Choose<S, N, NonSeparable<S, N, M::Saturation>>(subtractive);
    case DLBlendMode::kColor: return Choose<S, N, NonSeparable<S, N, M::Color>>(subtractive);
    // Composite takes null as the normal mode and can then use its faster path.
    default: return nullptr;
  }
}

// The template's body is visible only here, so a further width or channel count needs its own
// line, or its callers will not link.
template DLXBlendFn<uint8_t> DLXSelectBlend<uint8_t, 1>(DLBlendMode, bool);
template DLXBlendFn<uint8_t> DLXSelectBlend<uint8_t, 3>(DLBlendMode, bool);
template DLXBlendFn<uint8_t> DLXSelectBlend<uint8_t, 4>(DLBlendMode, bool);
template DLXBlendFn<uint16_t> DLXSelectBlend<uint16_t, 3>(DLBlendMode, bool);

}  // namespace inkcount
