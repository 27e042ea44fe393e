#include "tests/fuzz/harness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "host/ink_counter.h"
#include "host/interface_manager.h"
#include "tests/support/render_xps.h"
#include "tests/support/test_pool.h"

namespace inkcount {
namespace {

constexpr size_t kPoolLimit = 256 << 20;
// So low that an input which runs into the time-out has found a loop that charges too little.
constexpr uint64_t kWorkLimit = 50'000'000;

// Every mode that the options select: each family with each save mode.
constexpr auto kModes = [] {
  using enum CountMode;
  std::array<CountMode, 15> modes{};
  size_t i = 0;
  for (const CountMode family : {kMono, kMonoTagged, kColor, kColorBlackOption, kColorTagged}) {
    for (const SaveMode save : {SaveMode::kOff, SaveMode::kOn, SaveMode::kMax}) modes[i++] = WithSaveMode(family, save);
  }
  return modes;
}();

struct ModeCounts {
  bool operator==(const ModeCounts&) const = default;

  uint64_t inked = 0;
  std::array<uint64_t, 4> dots = {};
};
struct EveryModeCounts {
  bool operator==(const EveryModeCounts&) const = default;

  uint64_t pixels = 0;
  std::array<ModeCounts, kModes.size()> modes = {};
};

// A page's counts in every mode, with the fraction bits that a host gives them at its reduction.
class EveryMode {
 public:
  // `wide` lets the counters weigh many colours at once where the processor can; the plain way must give the same.
  EveryMode(int reduceShift, bool wide) : counters_(kModes.size()) {
    for (InkCounters& counters : counters_) {
      counters.fractionBits -= 2 * reduceShift;
      counters.cache.wide = wide;
    }
  }

  // `count(mode, counters)` counts into the counters and returns how many pixels it inked.
  template <typename Count>
  void Add(Count count) {
    for (size_t i = 0; i < kModes.size(); ++i) counts_.modes[i].inked += count(kModes[i], counters_[i]);
  }

  void BeginPage(int32_t width, int32_t height) { counts_.pixels = SizeProduct(width, height); }

  EveryModeCounts counts() const {
    EveryModeCounts counts = counts_;
    for (size_t i = 0; i < kModes.size(); ++i) {
      const InkCounters& c = counters_[i];
      counts.modes[i].dots = {c.cyan, c.magenta, c.yellow, c.black};
    }
    return counts;
  }

 private:
  std::vector<InkCounters> counters_;  // Each holds a cache of some kilobytes.
  EveryModeCounts counts_ = {};
};

// Given each band's marked part whole, as a host without cells would be.
class WholeCounter final : public RasterSink {
 public:
  explicit WholeCounter(EveryMode& modes) : modes_(modes) {}
  void BeginPage(int32_t width, int32_t height) override { modes_.BeginPage(width, height); }
  void Take(int32_t, int32_t, const BitmapDesc& rows) override {
    modes_.Add([&](CountMode mode, InkCounters& counters) { return CountInkDots(mode, counters, rows); });
  }

 private:
  EveryMode& modes_;
};

// As hosts count: the cells that one fill covers are left unwritten but one.
class CellCounter final : public CellSink {
 public:
  explicit CellCounter(EveryMode& modes) : whole_(modes), modes_(modes) {}
  void BeginPage(int32_t width, int32_t height) override { whole_.BeginPage(width, height); }
  void Take(int32_t x, int32_t y, const BitmapDesc& rows) override { whole_.Take(x, y, rows); }
  void TakeCells(int32_t x, int32_t y, const BitmapDesc& rows, const DLReach& cells) override {
    modes_.Add(
        [&](CountMode mode, InkCounters& counters) { return CountInkDotsInCells(mode, counters, x, y, rows, cells); });
  }

 private:
  WholeCounter whole_;  // For gray pages, which have no tags and so no cells.
  EveryMode& modes_;
};

enum class Route : bool { kWhole, kByCells };

// Nothing for a page that is refused.
std::optional<EveryModeCounts> CountPage(TestXpsJob& job, int page, int reduceShift, Route route, bool wide) {
  EveryMode modes(reduceShift, wide);
  WholeCounter whole(modes);
  CellCounter cells(modes);
  RasterSink& sink = route == Route::kByCells ? static_cast<RasterSink&>(cells) : whole;
  if (Failed(job.Process({.pageIndex = page, .reduceShift = reduceShift}, sink))) return std::nullopt;
  return modes.counts();
}

void Require(bool holds, const char* fault, const TestPool& pool) {
  if (holds) return;
  std::fprintf(stderr, "%s; %s\n", fault, pool.lastRefusal().c_str());
  std::abort();
}

// Pages that both counted must agree in every mode.
void RequireSame(const std::optional<EveryModeCounts>& a, const std::optional<EveryModeCounts>& b, int page,
                 const char* fault, const TestPool& pool) {
  if (!a || !b || a == b) return;
  for (size_t i = 0; i < kModes.size(); ++i) {
    const ModeCounts &x = a->modes[i], &y = b->modes[i];
    if (x == y) continue;
    std::fprintf(stderr,
                 "page %d, mode %d: %" PRIu64 " inked, dots %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64
                 " against %" PRIu64 ", %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n",
                 page, static_cast<int>(kModes[i]), x.inked, x.dots[0], x.dots[1], x.dots[2], x.dots[3], y.inked,
                 y.dots[0], y.dots[1], y.dots[2], y.dots[3]);
  }
  Require(false, fault, pool);
}

// Counts the page by its cells and whole, the wide way on one route and the plain way on the other, and requires the
// two to agree. Gives the counts by cells.
std::optional<EveryModeCounts> CountBothWays(TestXpsJob& job, int page, int reduceShift, bool wideByCells,
                                             const TestPool& pool) {
  std::optional<EveryModeCounts> counts = CountPage(job, page, reduceShift, Route::kByCells, wideByCells);
  RequireSame(counts, CountPage(job, page, reduceShift, Route::kWhole, !wideByCells), page,
              "the counts by cells differ from those of whole rectangles", pool);
  return counts;
}

// The package as a host gives it: a file, which the handle reads in blocks.
class PackageFile {
 public:
  explicit PackageFile(const std::string& package) : descriptor_(memfd_create("package", MFD_CLOEXEC)) {
    if (descriptor_ < 0) std::abort();
    for (size_t written = 0; written < package.size();) {
      const ssize_t count = write(descriptor_, package.data() + written, package.size() - written);
      if (count <= 0) std::abort();
      written += static_cast<size_t>(count);
    }
    path_ = L"/proc/self/fd/" + std::to_wstring(descriptor_);
  }
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;
  ~PackageFile() { close(descriptor_); }

  const wchar_t* path() const { return path_.c_str(); }

 private:
  int descriptor_;
  std::wstring path_;
};

// Counts the pages that the job counted once more as a host does, through a handle, in options that `dice` picks. They
// must count as they did by cells in the mode that those options select.
void CountAsHost(const std::string& package, const std::vector<std::optional<EveryModeCounts>>& expected,
                 int reduceShift, size_t dice) {
  if (std::none_of(expected.begin(), expected.end(), [](const auto& counts) { return counts.has_value(); })) return;
  const int color = 1 + dice % 2, object = 1 + dice / 2 % 2, save = static_cast<int>(dice / 4 % 3);
  const int black = static_cast<int>(dice / 12 % 2);
  const CountMode mode = SelectCountMode(ColorMode{color}, ObjectMode{object}, SaveMode{save}, BlackOption{black});
  const size_t index = static_cast<size_t>(std::find(kModes.begin(), kModes.end(), mode) - kModes.begin());
  if (index == kModes.size()) std::abort();

  constexpr int kFullSize = static_cast<int>(ReduceLevel::kFull);
  CInterfaceManager handle(("ID_SRCTYPE=XPS,ID_REDUCELEVEL=" + std::to_string(kFullSize - reduceShift)).c_str());
  char options[96];
  std::snprintf(options, sizeof options, "ID_COLORMODE=%d,ID_OBJECTMODE=%d,ID_SAVEMODE=%d,ID_BLACKOPT=%d", color,
                object, save, black);
  handle.Initialize(options);
  const PackageFile file(package);
  for (int page = 0; page < static_cast<int>(expected.size()); ++page) {
    if (!expected[page]) continue;
    const ModeCounts& counts = expected[page]->modes[index];
    const InkCountXpsPage source{page, file.path()};
    InkCountResult result = {};
    const int32_t coverage = handle.Process(&source, result);
    const InkCountDots& dots = result.page;
    if (coverage == Coverage(counts.inked, expected[page]->pixels) &&
        counts.dots == std::array{dots.cyan, dots.magenta, dots.yellow, dots.black}) {
      continue;
    }
    std::fprintf(stderr, "page %d with %s: coverage %d, dots %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", page,
                 options, coverage, dots.cyan, dots.magenta, dots.yellow, dots.black);
    std::fprintf(stderr, "the host counts otherwise than the cells\n");
    std::abort();
  }
}

}  // namespace

void Exercise(const std::string& package, const std::string& input, int pageCount, int reduceShift) {
  const size_t dice = std::hash<std::string>()(input);
  // Each input weighs colours both ways, the wide one on one route and the plain one on the other.
  constexpr int kWideBit = 32;
  const bool wideByCells = (dice >> kWideBit & 1) != 0;

  std::vector<std::optional<EveryModeCounts>> expected;
  TestPool pool(kPoolLimit);
  pool.work().setLimit(kWorkLimit);
  {
    TestXpsJob job(pool, package);
    for (int page = 0; page < pageCount; ++page) {
      expected.push_back(CountBothWays(job, page, reduceShift, wideByCells, pool));
    }
  }
  Require(pool.inUse() == 0, "the job leaks", pool);
  constexpr int kHostBits = 40;
  CountAsHost(package, expected, reduceShift, dice >> kHostBits);

  constexpr size_t kShare = 4;
  if (dice % kShare != 0 || pool.failures() > 0) return;
  pool.FailRequest(dice / kShare % pool.attempts());
  {
    TestXpsJob job(pool, package);
    for (int page = pageCount - 1; page >= 0; --page) {
      RequireSame(CountBothWays(job, page, reduceShift, wideByCells, pool), expected[page], page, "the counts differ",
                  pool);
    }
  }
  Require(pool.inUse() == 0, "the job leaks", pool);
}

}  // namespace inkcount
