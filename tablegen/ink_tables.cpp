// Generates the ink model of host/ink_tables.h. It describes a plausible office printer, not a measured one:
//
//   Separation        cyan, magenta and yellow are the complements of red, green and blue. Where cyan and magenta meet
//                     without yellow, magenta is cut back, or blue would print violet.
//   Black generation  The gray that the three share becomes black: all of it for text and graphics; for images only
//                     gradually, with some colour left under the black, which keeps skin smooth and shadows deep.
//   Ink limit         The colours are scaled down until all four inks together stay within what the paper takes.
//   Save scaling      Every ink is scaled by the factor by which the save tone curves lighten black.
//   Dot gain          A printed dot spreads, so a tone needs fewer dots than its share of the area.
#include "host/ink_tables.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tablegen/source_writer.h"

namespace inkcount {
namespace {

constexpr double kSave = 1 - 79 / 255.0;
constexpr double kSaveMax = 1 - 105 / 255.0;

struct Separation {
  bool blackOnlyGrays;
  double inkLimit;  // In solid layers of one ink.
  double scale = 1;
};

using Inks = std::array<double, 4>;

Inks Separate(double red, double green, double blue, const Separation& model) {
  constexpr double kMagentaCutInBlue = 0.3;
  constexpr double kColorRemovedUnderBlack = 0.6;

  double cyan = 1 - red, magenta = 1 - green, yellow = 1 - blue;
  const double gray = std::min({cyan, magenta, yellow});
  magenta -= kMagentaCutInBlue * std::max(0.0, std::min(cyan, magenta) - yellow);

  const double black = model.blackOnlyGrays ? gray : gray * gray;
  const double removed = model.blackOnlyGrays ? black : kColorRemovedUnderBlack * black;
  cyan -= removed, magenta -= removed, yellow -= removed;

  const double color = cyan + magenta + yellow;
  const double colorScale = model.scale * (color + black > model.inkLimit ? (model.inkLimit - black) / color : 1);
  return {cyan * colorScale, magenta * colorScale, yellow * colorScale, black * model.scale};
}

std::vector<int> MakeLut(const Separation& model) {
  const auto level = [](int point) { return std::min(point * ColorLutDesc::kGridStep, 255) / 255.0; };
  std::vector<int> table;
  for (int r = 0; r < ColorLutDesc::kGridPoints; ++r) {
    for (int g = 0; g < ColorLutDesc::kGridPoints; ++g) {
      for (int b = 0; b < ColorLutDesc::kGridPoints; ++b) {
        for (double ink : Separate(level(r), level(g), level(b), model)) table.push_back(std::lround(255 * (1 - ink)));
      }
    }
  }
  return table;
}

template <typename Function>
std::vector<int> Tabulate(Function function) {
  std::vector<int> table;
  for (int level = 0; level < 256; ++level) table.push_back(std::lround(function(level)));
  return table;
}

std::vector<int> MakeScaledCurve(double scale) {
  return Tabulate([=](int level) { return 255 - (255 - level) * scale; });
}

// Text that is nearly black prints solid, so that no screen frays its edges.
std::vector<int> MakeTextCurve() {
  constexpr double kSolidUpTo = 16, kIdentityFrom = 64;
  return Tabulate([=](double level) {
    return std::clamp((level - kSolidUpTo) * kIdentityFrom / (kIdentityFrom - kSolidUpTo), 0.0, level);
  });
}

// Dots covering the share a print the tone a + 4 gain a (1 - a); this is the inverse.
std::vector<int> MakeDotWeights(double gainAtHalf) {
  return Tabulate([g = 4 * gainAtHalf](int level) {
    const double tone = 1 - level / 255.0;
    return 65535 * (1 + g - std::sqrt((1 + g) * (1 + g) - 4 * g * tone)) / (2 * g);
  });
}

}  // namespace
}  // namespace inkcount

int main(int, char** argv) {
  using namespace inkcount;
  SourceWriter out("host/ink_tables.h");

  out.Define("const InkLut InkLut0", MakeLut({.blackOnlyGrays = true, .inkLimit = 2.6}));
  out.Define("const InkLut InkLut1", MakeLut({.blackOnlyGrays = false, .inkLimit = 2.6}));
  out.Define("const InkLut InkLut2", MakeLut({.blackOnlyGrays = true, .inkLimit = 1.8}));
  out.Define("const InkLut InkLut3", MakeLut({.blackOnlyGrays = true, .inkLimit = 2.2}));
  out.Define("const InkLut InkLut4", MakeLut({.blackOnlyGrays = false, .inkLimit = 2.6, .scale = kSave}));
  out.Define("const InkLut InkLut5", MakeLut({.blackOnlyGrays = true, .inkLimit = 2.2, .scale = kSave}));
  out.Define("const InkLut InkLut6", MakeLut({.blackOnlyGrays = false, .inkLimit = 2.6, .scale = kSaveMax}));
  out.Define("const InkLut InkLut7", MakeLut({.blackOnlyGrays = true, .inkLimit = 2.2, .scale = kSaveMax}));

  out.Define("const ToneCurve ToneCurveNormal", MakeScaledCurve(1));
  out.Define("const ToneCurve ToneCurveText", MakeTextCurve());
  out.Define("const ToneCurve ToneCurveSave", MakeScaledCurve(kSave));
  out.Define("const ToneCurve ToneCurveSaveMax", MakeScaledCurve(kSaveMax));

  out.Define("const DotWeights DotWeightCyan", MakeDotWeights(0.12));
  out.Define("const DotWeights DotWeightMagenta", MakeDotWeights(0.12));
  out.Define("const DotWeights DotWeightYellow", MakeDotWeights(0.10));
  out.Define("const DotWeights DotWeightBlack", MakeDotWeights(0.14));

  const std::vector<int> black = MakeDotWeights(0.14);
  const auto throughCurve = [&](const std::vector<int>& curve) {
    return Tabulate([&](int level) { return black[curve[level]]; });
  };
  out.Define("const DotWeights BlackWeightNormal", throughCurve(MakeScaledCurve(1)));
  out.Define("const DotWeights BlackWeightText", throughCurve(MakeTextCurve()));
  out.Define("const DotWeights BlackWeightSave", throughCurve(MakeScaledCurve(kSave)));
  out.Define("const DotWeights BlackWeightSaveMax", throughCurve(MakeScaledCurve(kSaveMax)));
  return out.Save(argv[1]);
}
