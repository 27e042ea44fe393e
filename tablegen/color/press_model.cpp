/*
 * Fits a cubic colour model to measured ink patches and inverts it to find inks for a colour.
 * ReadMeasurements turns a text file into patches with Lab relative to the paper, and the
 * constructor gathers them into normal equations, whose solution fills lattice_. Evaluate reduces
 * that lattice to a colour and its four ink derivatives. Lab returns the colour alone, while
 * Separate uses both to set up a small least-squares problem for each step. Only the constructor
 * writes lattice_, so later queries do not affect each other.
 */
#include "tablegen/color/press_model.h"

#include <algorithm>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>

#include "tablegen/color/colorimetry.h"

namespace inkcount {
namespace {

using Weights = std::array<double, 4>;

// The four weights sum to 1. At t = 0 they are 1, 0, 0, 0, so a patch without ink depends on the
// first coefficient alone.
Weights Bernstein(double t) {
  const double s = 1 - t;
  return {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
}

Weights BernsteinSlope(double t) {
  const double s = 1 - t;
  return {-3 * s * s, 3 * s * s - 6 * s * t, 6 * s * t - 3 * t * t, 3 * t * t};
}

// The lattice is numbered with two bits for each ink, black lowest.
int Stride(int ink) { return 1 << 2 * (3 - ink); }
// Reads one base-4 digit: term 27 is 0, 1, 2, 3 in cyan, magenta, yellow, black, and for yellow 27
// / 4 % 4 = 2.
int Coordinate(int term, int ink) { return term / Stride(ink) % 4; }

// Sums out the last axis of the first 4 * `count` colours.
template <size_t N>
void Contract(const std::array<Vector3, N>& from, const Weights& weights, int count, std::array<Vector3, 64>& to) {
  // `from` and `to` may be the same array, as in Evaluate: entry i is written after entries 4i to
  // 4i + 3 are read, and later rounds read only higher ones.
  for (int i = 0; i < count; ++i) {
    Vector3 sum{};
    for (int k = 0; k < 4; ++k) {
      for (int c = 0; c < 3; ++c) sum[c] += weights[k] * from[4 * i + k][c];
    }
    to[i] = sum;
  }
}

// A weighted least-squares problem in the form of its normal equations.
template <size_t N>
struct LeastSquares {
  using Row = std::array<double, N>;

  void Add(const Row& row, double target, double weight = 1) {
    for (size_t i = 0; i < N; ++i) {
      // Skipping zeros matters for the bend rows, where 3 of 256 entries are set.
      if (row[i] == 0) continue;
      for (size_t j = 0; j < N; ++j) matrix[i][j] += weight * row[i] * row[j];
      vector[i] += weight * row[i] * target;
    }
  }
  // Same as Add with a row that is 1 at `unknown` and 0 elsewhere, but touches one cell.
  void Pull(size_t unknown, double target, double weight) {
    matrix[unknown][unknown] += weight;
    vector[unknown] += weight * target;
  }
  // Solve works on copies, so more rows can be added afterwards and the problem solved again, as
  // Separate does.
  Row Solution() const { return Solve(matrix, vector); }

  // On the heap, since 256 rows of 256 doubles take 512 KiB.
  std::vector<Row> matrix = std::vector<Row>(N);
  Row vector{};
};

constexpr double kFixed = 1e12;  // a weight that no other can move

}  // namespace

std::optional<Measurements> ReadMeasurements(const char* path) {
  // A file that does not open yields no lines, hence no rows and an empty result.
  std::ifstream file(path);
  std::string line, word;
  while (word != "BEGIN_DATA" && std::getline(file, line)) std::istringstream(line) >> word;

  std::vector<std::pair<Inks, Vector3>> rows;
  while (std::getline(file, line)) {
    Inks percent;
    Vector3 xyz;
    std::istringstream fields(line);
    // The first line that lacks these eight fields ends the table, the closing keyword included.
    if (!(fields >> word >> percent[0] >> percent[1] >> percent[2] >> percent[3] >> xyz[0] >> xyz[1] >> xyz[2])) break;
    rows.push_back({{percent[0] / 100, percent[1] / 100, percent[2] / 100, percent[3] / 100},
                    {xyz[0] / 100, xyz[1] / 100, xyz[2] / 100}});
  }
  // The exact comparison works because 0 / 100 is exactly 0. White is taken from the first such
  // row, and there is no result without one.
  const auto paper = std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row.first == Inks{}; });
  if (paper == rows.end()) return std::nullopt;

  const Vector3 white = paper->second;
  Measurements measurements{white, {}};
  for (const auto& [inks, xyz] : rows) {
    measurements.patches.push_back(
        {inks, LabFromRelativeXYZ({xyz[0] / white[0], xyz[1] / white[1], xyz[2] / white[2]})});
  }
  return measurements;
}

PressModel::PressModel(std::span<const Patch> patches) {
  constexpr Vector3 kPaper = {100, 0, 0};
  constexpr double kStiffness = 1e-4;
  using Problem = LeastSquares<kTerms>;

  // The model is linear in its coefficients, so each Lab channel takes one linear solve.
  for (int channel = 0; channel < 3; ++channel) {
    Problem problem;
    for (const Patch& patch : patches) {
      Problem::Row row;
      row.fill(1);
      for (int ink = 0; ink < 4; ++ink) {
        const Weights weights = Bernstein(patch.inks[ink]);
        for (int term = 0; term < kTerms; ++term) row[term] *= weights[Coordinate(term, ink)];
      }
      problem.Add(row, patch.lab[channel]);
    }
    for (int term = 0; term < kTerms; ++term) {
      for (int ink = 0; ink < 4; ++ink) {
        // A bend spans three neighbours along an axis, so it can start only at coordinate 0 or 1.
        if (Coordinate(term, ink) >= 2) continue;
        Problem::Row bend{};
        bend[term] = bend[term + 2 * Stride(ink)] = 1;
        // Asks for a zero second difference: 10, 20, 30 costs nothing, while 10, 25, 30 leaves
        // -10. Every term takes part in some bend, so even one that no patch reaches has a
        // non-zero diagonal for Solve.
        bend[term + Stride(ink)] = -2;
        problem.Add(bend, 0, kStiffness);
      }
    }
    problem.Pull(0, kPaper[channel], kFixed);

    const Problem::Row solution = problem.Solution();
    for (int term = 0; term < kTerms; ++term) lattice_[term][channel] = solution[term];
  }
}

std::array<Vector3, 5> PressModel::Evaluate(const Inks& inks) const {
  // The axes are summed out from black to cyan; each derivative branches off at its own.
  std::array<Vector3, 64> partial[5];
  Contract(lattice_, BernsteinSlope(inks[3]), 64, partial[4]);
  Contract(lattice_, Bernstein(inks[3]), 64, partial[0]);
  // The remaining entries shrink from 64 to 16, 4 and 1. The slope must be applied before
  // partial[0] is overwritten with the plain sum.
  for (int ink = 2, count = 16; ink >= 0; --ink, count /= 4) {
    const Weights weights = Bernstein(inks[ink]);
    Contract(partial[0], BernsteinSlope(inks[ink]), count, partial[1 + ink]);
    Contract(partial[0], weights, count, partial[0]);
    // Derivatives begun on earlier axes need the plain weights of this one: at magenta, those by
    // yellow and black.
    for (int done = ink + 1; done < 4; ++done) Contract(partial[1 + done], weights, count, partial[1 + done]);
  }
  return {partial[0][0], partial[1][0], partial[2][0], partial[3][0], partial[4][0]};
}

Vector3 PressModel::Lab(const Inks& inks) const { return Evaluate(inks)[0]; }

// Damped Gauss-Newton steps. An ink at a bound that a step would cross is held there, and so is the sum.
Inks PressModel::Separate(const Vector3& lab, double black, double inkLimit) const {
  constexpr int kSteps = 30;
  constexpr double kBlackWeight = 20, kDamping = 100;
  auto sum = [](const Inks& values) { return std::accumulate(values.begin(), values.end(), 0.0); };

  Inks inks = {0.3, 0.3, 0.3, black};
  for (int iteration = 0; iteration < kSteps; ++iteration) {
    const std::array<Vector3, 5> at = Evaluate(inks);
    LeastSquares<4> problem;
    // One linearised equation for each Lab channel: derivatives times step should equal the colour
    // still missing.
    for (int c = 0; c < 3; ++c) problem.Add({at[1][c], at[2][c], at[3][c], at[4][c]}, lab[c] - at[0][c]);
    problem.Pull(3, black - inks[3], kBlackWeight);
    // Far outside the gamut the model's curvature outweighs its slope, and undamped steps would swing.
    for (int ink = 0; ink < 4; ++ink) problem.Pull(ink, 0, kDamping * (1 + DeltaE(lab, at[0])));

    Inks step = problem.Solution();
    // Holding one ink shifts the step onto the others, which may then cross a bound themselves, so
    // the test is repeated. Constraints stay in the problem from round to round.
    for (int round = 0; round < 3; ++round) {
      for (int ink = 0; ink < 4; ++ink) {
        // An ink at 0.9 with a step of 0.3 may move by 0.1 only, and is then held to that.
        const double bounded = std::clamp(inks[ink] + step[ink], 0.0, 1.0) - inks[ink];
        if (std::abs(bounded - step[ink]) > 1e-6) problem.Pull(ink, bounded, kFixed);
      }
      // The weight is 1e6, far below the 1e12 of a held ink, so the free inks give way to meet the
      // limit.
      if (sum(inks) + sum(step) > inkLimit + 1e-3) problem.Add({1, 1, 1, 1}, inkLimit - sum(inks), std::sqrt(kFixed));
      step = problem.Solution();
    }
    for (int ink = 0; ink < 4; ++ink) inks[ink] = std::clamp(inks[ink] + step[ink], 0.0, 1.0);
  }

  // Takes what is left of the excess from the coloured inks and keeps black. With 0.8, 0.8, 0.8,
  // 0.9 and a limit of 3, the scale is 1 - 0.3 / 2.4 = 0.875, which gives 0.7 each and a sum of 3.
  if (const double excess = sum(inks) - inkLimit; excess > 0) {
    const double scale = 1 - excess / (sum(inks) - inks[3]);
    for (int ink = 0; ink < 3; ++ink) inks[ink] *= scale;
  }
  return inks;
}

}  // namespace inkcount
