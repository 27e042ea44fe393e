// Writes ICC profiles.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace inkcount {

using Blob = std::vector<uint8_t>;
using Vector3 = std::array<double, 3>;
using Matrix3 = std::array<Vector3, 3>;  // rows

inline constexpr Vector3 kWhiteD50 = {0.9642, 1.0, 0.8249};

// Functions of 0..1 into 0..1.
using CurveFunction = std::function<double(double)>;
using GridFunction = std::function<std::vector<double>(std::span<const double> inputs)>;

struct Grid {
  int inputs;
  int outputs;
  int points;
  GridFunction function;  // called once for each node, in the order of the table
};

// Tags, and the elements of tags.
Blob XYZTag(const Vector3& xyz);
Blob SampledCurve(int entries, const CurveFunction& function);
Blob IdentityCurve();
// (a x + b)^g + e from x = d on, and c x + f below.
Blob ParametricCurve(double g, double a, double b, double c, double d, double e, double f);
// No input curves stand for identities, and the output curves always are.
Blob Lut16Tag(const Grid& grid, int inputEntries = 2, const std::vector<CurveFunction>& inputCurves = {});

// A pipeline between three device channels and the connection space; each curve serves all three channels.
struct Pipeline {
  Blob deviceCurve;
  Grid grid;
  Blob middleCurve;
  Matrix3 matrix;
  Vector3 offset;
};
Blob AToBTag(const Pipeline& pipeline);
Blob BToATag(const Pipeline& pipeline);

// The inverse of the scaling with which "mft2" tables store Lab.
Vector3 LabFromLut16(std::span<const double> values);
std::vector<double> Lut16FromLab(const Vector3& lab);

class ProfileWriter {
 public:
  struct Header {
    uint32_t version;
    std::string_view deviceClass, dataSpace, connectionSpace;
    uint32_t intent;
  };

  ProfileWriter(const Header& header, std::string_view description, std::string_view copyright);

  // All the signatures share the one copy of `data`.
  void Add(std::initializer_list<std::string_view> signatures, const Blob& data);
  // With its size and its ID.
  Blob Finish() const;

 private:
  struct Entry {
    std::string_view signature;
    size_t offset, size;  // within data_
  };

  Header header_;
  std::vector<Entry> entries_;
  Blob data_;
};

}  // namespace inkcount
