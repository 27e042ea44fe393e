// A smooth model of a four-colour press, fitted to measured patches.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "tablegen/color/profile_writer.h"

namespace inkcount {

using Inks = std::array<double, 4>;  // cyan, magenta, yellow, black; 0..1

struct Patch {
  Inks inks;
  Vector3 lab;  // relative to the paper
};

struct Measurements {
  Vector3 paper;  // XYZ
  std::vector<Patch> patches;
};

// Reads a CGATS file whose rows start with a number, four ink percentages and XYZ.
std::optional<Measurements> ReadMeasurements(const char* path);

// Lab as a cubic in each of the four inks. In Bernstein form the 256 coefficients are themselves colours on a lattice:
// the first is the paper, which is held at exact white, and asking the lattice to bend little keeps the model tame
// where there are few patches.
class PressModel {
 public:
  explicit PressModel(std::span<const Patch> patches);

  Vector3 Lab(const Inks& inks) const;

  // The inks that come nearest to a colour within a limit on their sum, with black close to `black` as far as the
  // colour allows.
  Inks Separate(const Vector3& lab, double black, double inkLimit) const;

 private:
  static constexpr int kTerms = 256;

  // Lab, followed by its derivative by each ink.
  std::array<Vector3, 5> Evaluate(const Inks& inks) const;

  std::array<Vector3, kTerms> lattice_;
};

}  // namespace inkcount
