// The CMYK profiles: the press model tabulated, and inverted under an ink limit.
#include <algorithm>
#include <cmath>

#include "tablegen/color/colorimetry.h"
#include "tablegen/color/profiles.h"

namespace inkcount {
namespace {

constexpr std::string_view kSource = "Derived from the characterization data of ANSI CGATS/SWOP TR 005-2007";
constexpr uint32_t kVersion2_1 = 0x02100000;
constexpr double kInkLimit = 3.0;

// The table from Lab spends its nodes on the range of a and b that the press can reach. Its middle nodes are neutral,
// and its last ones have the paper's lightness.
constexpr double kChromaRange = 96;
constexpr int kLabPoints = 17;
constexpr int kLabCurveEntries = 258;  // an entry for every multiple of 255, among them 0xFF00

Vector3 LabAtNode(std::span<const double> node) {
  return {100 * node[0], kChromaRange * (2 * node[1] - 1), kChromaRange * (2 * node[2] - 1)};
}

Blob FromLabTag(int outputs, int points, const std::function<std::vector<double>(const Vector3& lab)>& function) {
  auto lightness = [](double v) { return LabFromLut16(Vector3{v, 0, 0})[0] / 100; };
  auto chroma = [](double v) { return (LabFromLut16(Vector3{0, v, 0})[1] / kChromaRange + 1) / 2; };
  return Lut16Tag({3, outputs, points, [&](std::span<const double> node) { return function(LabAtNode(node)); }},
                  kLabCurveEntries, {lightness, chroma, chroma});
}

// The amount of black ink that has this lightness on its own.
double BlackFor(const PressModel& press, double lightness) {
  double low = 0, high = 1;
  for (int i = 0; i < 20; ++i) {
    const double middle = (low + high) / 2;
    (press.Lab({0, 0, 0, middle})[0] > lightness ? low : high) = middle;
  }
  return high;
}

// Pure black replaces all the gray that it can; process black comes in below the middle tones. Colourful colours get
// less of it in either case.
Inks Separate(const PressModel& press, const Vector3& lab, BlackInk style) {
  const double chroma = std::hypot(lab[1], lab[2]);
  if (chroma == 0 && lab[0] == 100) return {};
  const double gray = BlackFor(press, lab[0]);
  if (chroma == 0 && style == BlackInk::kPure) return {0, 0, 0, gray};

  const double black = style == BlackInk::kPure ? gray : std::pow(std::max(gray - 0.3, 0.0) / 0.7, 1.5);
  return press.Separate(lab, black * std::max(1 - chroma / 80, 0.0), kInkLimit);
}

}  // namespace

Blob SWOPProfile(std::string_view description, const PressModel& press, const Vector3& paper, BlackInk black) {
  auto toLab = [&](std::span<const double> v) { return Lut16FromLab(press.Lab({v[0], v[1], v[2], v[3]})); };
  auto toInks = [&](const Vector3& lab) {
    const Inks inks = Separate(press, lab, black);
    return std::vector<double>(inks.begin(), inks.end());
  };
  auto outOfGamut = [&](const Vector3& lab) {
    constexpr double kTolerance = 2;
    return std::vector{(DeltaE(lab, press.Lab(Separate(press, lab, BlackInk::kProcess))) - kTolerance) / 100};
  };
  const Vector3 darkest = RelativeXYZFromLab(press.Lab(Separate(press, {0, 0, 0}, black)));

  ProfileWriter writer({kVersion2_1, "prtr", "CMYK", "Lab ", 0}, description, kSource);
  writer.Add({"wtpt"}, XYZTag(paper));
  writer.Add({"bkpt"}, XYZTag({darkest[0] * paper[0], darkest[1] * paper[1], darkest[2] * paper[2]}));
  writer.Add({"A2B0", "A2B1", "A2B2"}, Lut16Tag({4, 3, 9, toLab}));
  writer.Add({"B2A0", "B2A1", "B2A2"}, FromLabTag(4, kLabPoints, toInks));
  writer.Add({"gamt"}, FromLabTag(1, 9, outOfGamut));
  return writer.Finish();
}

}  // namespace inkcount
