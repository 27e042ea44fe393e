// The profiles that follow from formulas.
//
// sRGB has to connect through Lab, which takes a table. A plain table from Lab to encoded RGB is tens of levels off
// at the edge of the gamut, and one to linear RGB still several. So the curves and the matrix of a version 4 pipeline
// undo Lab, and the table is left with the one step that is linear, between XYZ and unclipped linear RGB: its eight
// corners then interpolate without error, and its diagonal keeps grays exactly neutral.
#include <algorithm>
#include <cmath>

#include "tablegen/color/colorimetry.h"
#include "tablegen/color/profiles.h"

namespace inkcount {
namespace {

constexpr std::string_view kCopyright = "Computed from published formulas; no copyright";
constexpr uint32_t kVersion2_4 = 0x02400000, kVersion4_2 = 0x04200000;

// From linear RGB to XYZ as a fraction of the white's.
constexpr Matrix3 kPrimaries = {{{0.4361 / 0.9642, 0.3851 / 0.9642, 0.1430 / 0.9642},
                                 {0.2225, 0.7169, 0.0606},
                                 {0.0139 / 0.8249, 0.0971 / 0.8249, 0.7139 / 0.8249}}};

// Unclipped linear RGB lies between -2.1 and 3.1. It is stored so that 0 and 1 fall on entries of the output curve and
// on 16-bit codes (there are 15 of those to an entry).
constexpr int kEncodeEntries = 4370;
constexpr double kStoredZero = 1750.0 / (kEncodeEntries - 1);
constexpr double kStoredUnit = 800.0 / (kEncodeEntries - 1);

double Decode(double v) { return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92; }
double Encode(double v) { return v > 0.0031308 ? 1.055 * std::pow(v, 1 / 2.4) - 0.055 : 12.92 * v; }

Blob ToLabTag(const CurveFunction& toRGB) {
  auto toXYZ = [](std::span<const double> rgb) {
    std::vector<double> xyz;
    for (const Vector3& row : kPrimaries) xyz.push_back(row[0] * rgb[0] + row[1] * rgb[1] + row[2] * rgb[2]);
    return xyz;
  };
  return AToBTag({
      .deviceCurve = SampledCurve(1021, [&](double v) { return Decode(toRGB(v)); }),  // an entry for every 8-bit level
      .grid = {3, 3, 2, toXYZ},
      .middleCurve = ParametricCurve(1.0 / 3, 1, 0, kLabToeSlope, std::pow(kLabKnee, 3), 0, kLabToeOffset),
      .matrix = {{{0, 1.16, 0}, {500.0 / 255, -500.0 / 255, 0}, {0, 200.0 / 255, -200.0 / 255}}},
      .offset = {-0.16, 128.0 / 255, 128.0 / 255},
  });
}

Blob FromLabTag(const CurveFunction& fromRGB) {
  auto toStoredRGB = [](std::span<const double> xyz) {
    std::vector<double> stored;
    for (double v : Solve(kPrimaries, Vector3{xyz[0], xyz[1], xyz[2]})) stored.push_back(kStoredZero + kStoredUnit * v);
    return stored;
  };
  auto encodeStored = [&](double v) { return fromRGB(Encode(std::clamp((v - kStoredZero) / kStoredUnit, 0.0, 1.0))); };
  return BToATag({
      .deviceCurve = SampledCurve(kEncodeEntries, encodeStored),
      .grid = {3, 3, 2, toStoredRGB},
      .middleCurve = ParametricCurve(3, 1, 0, 1 / kLabToeSlope, kLabKnee, 0, -kLabToeOffset / kLabToeSlope),
      .matrix = {{{1 / 1.16, 255.0 / 500, 0}, {1 / 1.16, 0, 0}, {1 / 1.16, 0, -255.0 / 200}}},
      .offset = {kLabToeOffset - 128.0 / 500, kLabToeOffset, kLabToeOffset + 128.0 / 200},
  });
}

// How far outside the RGB cube a colour lies.
Blob GamutTag() {
  return Lut16Tag({3, 1, 9, [](std::span<const double> lab) {
                     double excess = 0;
                     for (double v : Solve(kPrimaries, RelativeXYZFromLab(LabFromLut16(lab)))) {
                       excess = std::max({excess, -v, v - 1});
                     }
                     return std::vector{excess};
                   }});
}

// `flip` turns a device value into an sRGB value, and back.
Blob ThreeChannelProfile(std::string_view dataSpace, std::string_view description, const CurveFunction& flip) {
  ProfileWriter writer({kVersion4_2, "prtr", dataSpace, "Lab ", 1}, description, kCopyright);
  writer.Add({"wtpt"}, XYZTag(kWhiteD50));
  writer.Add({"bkpt"}, XYZTag({0, 0, 0}));
  writer.Add({"A2B0", "A2B1", "A2B2"}, ToLabTag(flip));
  writer.Add({"B2A0", "B2A1", "B2A2"}, FromLabTag(flip));
  writer.Add({"gamt"}, GamutTag());
  return writer.Finish();
}

Blob OneChannelProfile(const ProfileWriter::Header& header, std::string_view description, const Blob& curve) {
  ProfileWriter writer(header, description, kCopyright);
  writer.Add({"wtpt"}, XYZTag(kWhiteD50));
  writer.Add({"kTRC"}, curve);
  return writer.Finish();
}

double Invert(double v) { return 1 - v; }

}  // namespace

Blob GrayProfile() {
  return OneChannelProfile({kVersion2_4, "scnr", "GRAY", "XYZ ", 0}, "Gray with the sRGB tone curve",
                           SampledCurve(256, Decode));
}

Blob BlackReferenceProfile() {
  return OneChannelProfile({kVersion2_4, "prtr", "GRAY", "Lab ", 0}, "Black ink as inverted L*",
                           SampledCurve(2, Invert));
}

Blob SRGBProfile() { return ThreeChannelProfile("RGB ", "sRGB output", std::identity()); }
Blob SCMYProfile() { return ThreeChannelProfile("CMY ", "sCMY output (inverted sRGB)", Invert); }

}  // namespace inkcount
