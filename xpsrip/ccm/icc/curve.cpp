/*
 * Decodes the two ICC curve tag types into an ICCCurve and evaluates such a curve forwards and
 * backwards. ICCCurveTagRead checks the tag, picks a reader by its signature and passes on the
 * number of bytes used, from which a caller can find a following curve. The result is the
 * identity, a set of parameters or a view of table bytes, and both evaluations branch on which it
 * is. A table stays in the profile's memory, which must therefore outlive the curve.
 */
#include "xpsrip/ccm/icc/curve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "xpsrip/ccm/icc/pcs.h"
#include "xpsrip/ccm/icc/signature.h"
#include "xpsrip/ccm/icc/tags.h"

namespace inkcount {
namespace {

constexpr size_t kCurveDataOffset = 12;
constexpr float kEntryMax = 65535;

float ICCParametricEval(const ICCCurve::Parameters& p, float x) {
  // The base is held at 0 or above, because std::pow of a negative base with a fractional exponent
  // is NaN.
  return x >= p.d ? std::pow(std::max(p.a * x + p.b, 0.0f), p.g) + p.e : p.c * x + p.f;
}

float InvertParametric(const ICCCurve::Parameters& p, float y) {
  // Solving the power part divides by g and by a, so a zero in either rules it out. A solution
  // counts if it lies beyond d; otherwise the line below d is solved and capped at d, and a flat
  // line yields d itself.
  const float onPower = p.a != 0 && p.g != 0 ? (std::pow(std::max(y - p.e, 0.0f), 1 / p.g) - p.b) / p.a : 0;
  if (onPower > p.d) return onPower;
  return p.c != 0 ? std::min((y - p.f) / p.c, p.d) : p.d;
}

// Gammas have a resolution of 1/256, however they are stored.
ICCCurve GammaCurve(float gamma) {
  // 2.2 * 256 = 563.2 is cut to 563, a gamma of 2.19921875. Likewise 1.003 is cut to 256 / 256 and
  // becomes the identity.
  const float truncated = std::trunc(gamma * 256) / 256;
  return truncated == 1 ? ICCCurve() : ICCCurve({.g = truncated});
}

ICCStatus ReadSampled(Bytes data, ICCCurve& curve, size_t& bytesUsed) {
  const uint32_t count = LoadBigEndian<uint32_t>(&data[kICCTagPreambleSize]);
  // The doubling is done in 64 bits: in 32 bits a count of 0x80000000 would wrap to 0 and pass the
  // bounds check.
  const std::optional<Bytes> table = Slice(data, kCurveDataOffset, uint64_t{count} * 2);
  if (!table) return ICCStatus::kReadFailed;
  bytesUsed = kCurveDataOffset + table->size();
  if (count == 0) {
    curve = ICCCurve();
  } else if (count == 1) {
    curve = GammaCurve(LoadBigEndian<uint16_t>(table->data()) / 256.0f);
  } else {
    curve = ICCCurve(*table, 2);
  }
  return ICCStatus::kOk;
}

ICCStatus ReadParametric(Bytes data, ICCCurve& curve, size_t& bytesUsed) {
  constexpr size_t kParameterCounts[] = {1, 3, 4, 5, 7};
  const uint16_t function = LoadBigEndian<uint16_t>(&data[kICCTagPreambleSize]);
  if (function >= std::size(kParameterCounts)) return ICCStatus::kBadTagType;
  // Function 3 has five values and so takes 12 + 4 * 5 = 32 bytes.
  bytesUsed = kCurveDataOffset + 4 * kParameterCounts[function];
  if (bytesUsed > data.size()) return ICCStatus::kReadFailed;

  float v[7] = {};
  for (size_t i = 0; i < kParameterCounts[function]; ++i) v[i] = ICCLoadFixed(&data[kCurveDataOffset + 4 * i]);
  if (function == 0) {
    curve = GammaCurve(v[0]);
  } else if (function <= 2) {  // These start where the base passes zero, and type 2 adds its fourth value throughout.
    // Type 1 brings three values, so v[3] is still 0 and the same expression serves both types.
    curve = ICCCurve({.g = v[0], .a = v[1], .b = v[2], .d = v[1] != 0 ? -v[2] / v[1] : 0, .e = v[3], .f = v[3]});
  } else {
    curve = ICCCurve({v[0], v[1], v[2], v[3], v[4], v[5], v[6]});
  }
  return ICCStatus::kOk;
}

}  // namespace

bool ICCCurve::TableIsRamp() const {
  // The tolerance grows with the table: 4096 entries may each be off by 16 of 65535, while fewer
  // than 256 entries must match exactly.
  const auto last = static_cast<int64_t>(count_ - 1);
  for (int64_t k = 0; k <= last; ++k) {
    // A table of 256 entries is judged in 8-bit levels, since it often was made from them.
    const bool near = count_ == 256 ? std::abs(Entry(k) / 257 - k) <= 2
                                    : std::abs(Entry(k) - k * 65535 / last) <= static_cast<int64_t>(count_ / 256);
    if (!near) return false;
  }
  return true;
}

void ICCCurve::Simplify() {
  if (table_ && TableIsRamp()) *this = ICCCurve();
}

float ICCCurve::Evaluate(float x) const {
  x = ClampUnit(x);
  if (kind_ == Kind::kIdentity) return x;
  if (kind_ == Kind::kParametric) return ClampUnit(ICCParametricEval(parameters_, x));

  const double position = double{x} * static_cast<double>(count_ - 1);
  // The cap keeps k + 1 inside the table at x = 1: with three entries the position is 2, k becomes
  // 1 and the fraction 1.
  const size_t k = std::min(count_ - 2, static_cast<size_t>(position));
  return static_cast<float>((Entry(k) + (Entry(k + 1) - Entry(k)) * (position - static_cast<double>(k))) / kEntryMax);
}

float ICCCurve::InvertTable(float y, bool increasing) const {
  const double target = double{y} * kEntryMax;
  // The bisection narrows to two neighbours around the target, and `increasing` flips the
  // comparison for falling tables. Equal entries move `high` down, which finds the least x.
  size_t low = 0, high = count_ - 1;
  while (high - low > 1) {
    const size_t middle = (low + high) / 2;
    ((Entry(middle) < target) == increasing ? low : high) = middle;
  }
  const int32_t rise = Entry(high) - Entry(low);
  const double fraction = rise != 0 ? std::clamp((target - Entry(low)) / rise, 0.0, 1.0) : 0;
  return static_cast<float>((static_cast<double>(low) + fraction) / static_cast<double>(count_ - 1));
}

float ICCCurve::EvaluateInverse(float y) const {
  y = ClampUnit(y);
  if (kind_ == Kind::kIdentity) return y;
  const bool increasing = table_ ? Entry(count_ - 1) > Entry(0) : parameters_.a * parameters_.g >= 0;
  // Answered before any search, so that plateaus do not shift the ends: for entries 0, 65535,
  // 65535 the search would return 0.5 for y = 1, not 1.
  if (y == 0 || y == 1) return increasing ? y : 1 - y;
  return table_ ? InvertTable(y, increasing) : ClampUnit(InvertParametric(parameters_, y));
}

ICCStatus ICCCurveTagRead(Bytes data, ICCCurve& curve, size_t& bytesUsed) {
  RETURN_IF_FAILED(ICCTagCheck(data, kCurveDataOffset));
  switch (ICCTagType(data)) {
    case FourCC("curv"): return ReadSampled(data, curve, bytesUsed);
    case FourCC("para"): return ReadParametric(data, curve, bytesUsed);
    default: return ICCStatus::kBadTagType;
  }
}

}  // namespace inkcount
