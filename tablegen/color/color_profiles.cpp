// Generates the built-in ICC profiles. Usage: color_profiles OUTPUT TR005.ti3
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tablegen/color/colorimetry.h"
#include "tablegen/color/profiles.h"
#include "tablegen/source_writer.h"

namespace inkcount {
namespace {

// The mean error on every fifth patch, of a model that has seen only the others.
double HeldOutError(const std::vector<Patch>& patches) {
  // Returns a mean delta E. A list with no patches would give 0 / 0, which is NaN.
  std::vector<Patch> heldOut, seen;
  for (size_t i = 0; i < patches.size(); i += 5) heldOut.push_back(patches[i]);
  // If patches 0 and 7 share their inks, 7 goes into neither list: it is not a multiple of five,
  // and fitting it would show the model a held-out answer.
  for (const Patch& patch : patches) {  // by their inks, since some patches were printed twice
    if (std::none_of(heldOut.begin(), heldOut.end(), [&](const Patch& p) { return p.inks == patch.inks; })) {
      seen.push_back(patch);
    }
  }
  const PressModel model(seen);
  double sum = 0;
  for (const Patch& patch : heldOut) sum += DeltaE(model.Lab(patch.inks), patch.lab);
  return sum / static_cast<double>(heldOut.size());
}

int Generate(const char* outputPath, const char* measurementsPath) {
  constexpr double kErrorLimit = 2;
  const std::optional<Measurements> measured = ReadMeasurements(measurementsPath);
  // Without measurements the error is the limit itself, which the strict comparison below rejects,
  // so `measured` is dereferenced only when it holds a value.
  const double error = measured ? HeldOutError(measured->patches) : kErrorLimit;
  // Negated so that a NaN error fails too; `error >= kErrorLimit` would let it through.
  if (!(error < kErrorLimit)) {
    std::fprintf(stderr, "%s: no measurements that the press model fits\n", measurementsPath);
    return EXIT_FAILURE;
  }
  // The profiles come from a fit to all the patches; the error written below belongs to the
  // smaller fit.
  const PressModel press(measured->patches);

  SourceWriter source("xpsrip/ccm/built_in_data.h");
  source << "// The press model's mean delta E on patches left out of its fit: " << std::to_string(error) << "\n\n";
  // Emits the bytes as an array and then a `Bytes` object that refers to it, so the array has to
  // come first.
  auto define = [&](const std::string& name, const Blob& profile) {
    source.Define("constexpr uint8_t " + name + "Data[]", profile);
    source << "constinit const Bytes " << name << " = " << name << "Data;\n\n";
  };
  auto swop = [&](std::string_view description, BlackInk black) {
    return SWOPProfile(description, press, measured->paper, black);
  };
  define("kGrayProfile", GrayProfile());
  define("kBlackReferenceProfile", BlackReferenceProfile());
  define("kSRGBProfile", SRGBProfile());
  define("kSCMYProfile", SCMYProfile());
  define("kSWOPInputProfile", swop("SWOP TR 005, input", BlackInk::kProcess));
  define("kSWOPPureBlackProfile", swop("SWOP TR 005, pure black", BlackInk::kPure));
  define("kSWOPProcessBlackProfile", swop("SWOP TR 005, process black", BlackInk::kProcess));
  return source.Save(outputPath);
}

}  // namespace
}  // namespace inkcount

int main(int argc, char** argv) { return argc == 3 ? inkcount::Generate(argv[1], argv[2]) : EXIT_FAILURE; }
