// Generates the built-in halftone screens. Usage: halftone_screens OUTPUT
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "tablegen/source_writer.h"

namespace inkcount {
namespace {

// A square tile whose lattice of dots is (across, down) periods along its side: that makes the tile seamless, and
// gives the lattice an angle of atan(down / across).
struct Screen {
  int size;
  int across, down;
  int lowest, highest;  // thresholds
};

struct ScreenSet {
  const char* name;
  std::array<Screen, 4> screens;  // at about 15, 75, 0 and 45 degrees
};

// About 150, 120 and 100 lines to the inch at 600 dots to the inch.
constexpr ScreenSet kSets[] = {
    {"kTextScreens", {{{51, 12, 3, 1, 252}, {51, 3, 12, 1, 252}, {12, 3, 0, 1, 252}, {16, 3, 3, 1, 252}}}},
    {"kGraphicsScreens", {{{80, 15, 4, 2, 255}, {80, 4, 15, 2, 255}, {64, 13, 0, 1, 255}, {96, 13, 13, 1, 255}}}},
    {"kImageScreens", {{{32, 5, 1, 1, 255}, {32, 1, 5, 1, 255}, {32, 5, 0, 1, 255}, {32, 4, 4, 1, 255}}}},
};

// Ranks the pixels by a round spot function and spreads the thresholds evenly over the ranks, so that coverage is
// linear in the level.
std::vector<uint8_t> Thresholds(const Screen& screen) {
  // In whole numbers, so that pixels which are alike tie exactly on every machine.
  auto wave = [&](int phase) {
    const int folded = std::abs((phase % screen.size + screen.size) % screen.size * 2 - screen.size);
    return std::lround(1e6 * std::cos(std::numbers::pi * folded / screen.size));
  };

  const int count = screen.size * screen.size;
  std::vector<std::tuple<long, uint32_t, int>> order;
  for (int pixel = 0; pixel < count; ++pixel) {
    const int x = pixel % screen.size, y = pixel / screen.size;
    const long spot = wave(screen.across * x + screen.down * y) + wave(screen.across * y - screen.down * x);
    const uint32_t scatter = pixel * 2654435761u;  // the dots of a tile take turns to grow
    order.emplace_back(spot, scatter, pixel);
  }
  std::sort(order.begin(), order.end());

  std::vector<uint8_t> thresholds(count);
  for (int rank = 0; rank < count; ++rank) {
    const double level = screen.lowest + (screen.highest - screen.lowest) * (rank / (count - 1.0));
    thresholds[std::get<2>(order[rank])] = static_cast<uint8_t>(std::lround(level));
  }
  return thresholds;
}

int Generate(const char* outputPath) {
  SourceWriter source("xpsrip/ccm/built_in_data.h");
  for (const ScreenSet& set : kSets) {
    std::string entries;
    for (size_t i = 0; i < set.screens.size(); ++i) {
      const std::string data = set.name + std::to_string(i), size = std::to_string(set.screens[i].size);
      source.Define("constexpr uint8_t " + data + "[]", Thresholds(set.screens[i]));
      entries += "{" + size + ", " + size + ", 1, " + data + "}, ";
    }
    source << "constinit const RMScreenSet " << set.name << " = {{{" << entries << "}}};\n\n";
  }
  return source.Save(outputPath);
}

}  // namespace
}  // namespace inkcount

int main(int argc, char** argv) { return argc == 2 ? inkcount::Generate(argv[1]) : EXIT_FAILURE; }
