#include "xpsrip/dl/page/statistics.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

namespace inkcount {
namespace {

std::atomic<uint32_t> pagesPrinted = 0;

constexpr const char* kRowNames[] = {"XLine", "Rectangle", "Trapezon", "Character", "Patch", "Erase"};

}  // namespace

void DLPageStatistics::Print() const {
  std::array<char, 1024> text;  // Nine lines, even with every number at twenty digits.
  size_t length = std::snprintf(text.data(), text.size(), "\nPage %" PRIu32 ":\n%-10s%-10s%-10s%-10s%-10s%-10s\n",
                                ++pagesPrinted, "Type", "Solid", "Gradient", "Pattern", "Black", "Total");
  const auto addLine = [&](const char* name, const Row& row) {
    length += std::snprintf(text.data() + length, text.size() - length,
                            "%-10s%-10" PRIu64 "%-10" PRIu64 "%-10" PRIu64 "%-10" PRIu64 "%-10" PRIu64 "\n", name,
                            row[0], row[1], row[2], row[3], row[0] + row[1] + row[2] + row[3]);
  };

  Row totals{};
  for (size_t row = 0; row < counts_.size(); ++row) {
    addLine(kRowNames[row], counts_[row]);
    for (size_t column = 0; column < totals.size(); ++column) totals[column] += counts_[row][column];
  }
  addLine("Total", totals);
  std::fwrite(text.data(), 1, length, stdout);
}

}  // namespace inkcount
