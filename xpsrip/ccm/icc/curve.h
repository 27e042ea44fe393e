// One-dimensional curves of a profile. A sampled curve reads the profile's bytes in place, and every curve is inverted
// as it is evaluated: an inverse table of full precision would cost more to build than most pages spend using it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xpsrip/base/bytes.h"
#include "xpsrip/ccm/icc/status.h"

namespace inkcount {

class ICCCurve {
 public:
  // Every parametric function type is a case of (a x + b)^g + e from x = d on, and c x + f below.
  struct Parameters {
    float g = 1, a = 1, b = 0, c = 0, d = 0, e = 0, f = 0;
  };

  ICCCurve() = default;  // the identity
  explicit ICCCurve(const Parameters& parameters) : kind_(Kind::kParametric), parameters_(parameters) {}
  // At least two big-endian entries of one or two bytes.
  ICCCurve(Bytes table, int entryBytes)
      : kind_(entryBytes == 1 ? Kind::kBytes : Kind::kWords), table_(table.data()), count_(table.size() / entryBytes) {}

  bool isIdentity() const { return kind_ == Kind::kIdentity; }
  // Becomes the identity if it is one within the rounding of its table. Takes a pass over the table.
  void Simplify();

  // Both map into 0..1, and take any float.
  float Evaluate(float x) const;
  float EvaluateInverse(float y) const;  // the least x that reaches y; the ends map to the ends
  bool isInvertible() const { return Evaluate(0) != Evaluate(1); }

 private:
  enum class Kind : uint8_t { kIdentity, kParametric, kBytes, kWords };

  // On the scale of 0 to 65535.
  int32_t Entry(size_t index) const {
    return kind_ == Kind::kBytes ? table_[index] * 257 : LoadBigEndian<uint16_t>(table_ + 2 * index);
  }
  bool TableIsRamp() const;
  float InvertTable(float y, bool increasing) const;

  Kind kind_ = Kind::kIdentity;
  Parameters parameters_;
  const uint8_t* table_ = nullptr;
  size_t count_ = 0;
};

// Reads the "curv" or "para" curve that `data` starts with, and tells how many bytes that is.
ICCStatus ICCCurveTagRead(Bytes data, ICCCurve& curve, size_t& bytesUsed);

}  // namespace inkcount
