// Whole jobs through the four calls: Letter pages of each kind beside the floor of erasing and reading one, and jobs of
// growing length, whose time a page must stay flat.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "inkcount/inkcount.h"
#include "tests/support/test_fonts.h"
#include "tests/support/test_images.h"
#include "tests/support/xps_builder.h"

namespace inkcount {
namespace {

template <typename... Args>
std::string Format(const char* format, Args... args) {
  std::string text(std::snprintf(nullptr, 0, format, args...), '\0');
  std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

class Dice {
 public:
  int Below(int limit) { return static_cast<int>(random_() % limit); }

  // Near (x, y), in 1/96 inch.
  std::string Point(int x, int y, int reach) {
    const double dx = Below(reach * 100) / 100.0, dy = Below(reach * 100) / 100.0;
    return Format("%.2f,%.2f ", x + dx, y + dy);
  }

  // A closed figure of three curves somewhere on the page.
  std::string Blob(int size) {
    const int x = Below(816 - size), y = Below(1056 - size);
    std::string data = "M " + Point(x, y, size) + "C ";
    for (int point = 0; point < 9; ++point) data += Point(x, y, size);
    return data + "Z";
  }

 private:
  std::mt19937 random_{1};
};

// Each adds the resources of its kind of page, and returns the page's content.
using PageMaker = std::string (*)(XpsBuilder&);

// Sixty lines of 10-point type.
std::string Text(XpsBuilder& xps) {
  xps.AddResource("/font.ttf", kFontContentType, ReadFontFile(kTrueTypeFontPath));
  Dice dice;
  std::string body;
  for (int line = 0; line < 60; ++line) {
    std::string words;
    while (words.size() < 90) words += dice.Below(6) == 0 ? ' ' : static_cast<char>('a' + dice.Below(26));
    body += Format(R"(<Glyphs FontUri="/font.ttf" FontRenderingEmSize="13.33" OriginX="72" OriginY="%d" )"
                   R"(Fill="#000000" UnicodeString="%s"/>)",
                   72 + 16 * line, words.c_str());
  }
  return body;
}

// Three megapixels over most of the page.
std::string Photo(XpsBuilder& xps) {
  xps.AddResource("/photo.jpg", "image/jpeg", EncodeJPEG(MakePhoto(1500, 2000)));
  return R"(<Path Data="M 48,48 h 720 v 960 h -720 Z"><Path.Fill>
              <ImageBrush ImageSource="/photo.jpg" Viewbox="0,0,1500,2000" ViewboxUnits="Absolute"
                          Viewport="48,48,720,960" ViewportUnits="Absolute"/>
            </Path.Fill></Path>)";
}

// As a map has them: two thousand small figures, filled and outlined.
std::string Vector(XpsBuilder&) {
  Dice dice;
  std::string body;
  for (int figure = 0; figure < 2000; ++figure) {
    const std::string data = dice.Blob(60);
    body += Format(R"(<Path Data="%s" Fill="#%06X" Stroke="#202020" StrokeThickness="0.8"/>)", data.c_str(),
                   dice.Below(1 << 24));
  }
  return body;
}

// Ten groups of five large figures that all show through one another.
std::string Translucent(XpsBuilder&) {
  Dice dice;
  std::string body;
  for (int group = 0; group < 10; ++group) {
    body += R"(<Canvas Opacity="0.7">)";
    for (int figure = 0; figure < 5; ++figure) {
      const std::string data = dice.Blob(400);
      body += Format(R"(<Path Data="%s" Fill="#80%06X"/>)", data.c_str(), dice.Below(1 << 24));
    }
    body += "</Canvas>";
  }
  return body;
}

// Six hundred small gradient fills, linear and radial, every other row of them translucent.
std::string Gradient(XpsBuilder&) {
  Dice dice;
  std::string body;
  for (int row = 0; row < 50; ++row) {
    const char* const alpha = row % 2 == 0 ? "" : "99";
    for (int column = 0; column < 12; ++column) {
      const int x = 24 + 64 * column, y = 24 + 20 * row;
      std::string stops;
      for (const char* offset : {"0", "0.5", "1"}) {
        stops += Format(R"(<GradientStop Color="#%s%06X" Offset="%s"/>)", alpha, dice.Below(1 << 24), offset);
      }
      const std::string brush =
          column % 2 == 0
              ? Format(R"(<LinearGradientBrush MappingMode="Absolute" StartPoint="%d,%d" EndPoint="%d,%d">)"
                       R"(<LinearGradientBrush.GradientStops>%s</LinearGradientBrush.GradientStops>)"
                       R"(</LinearGradientBrush>)",
                       x, y, x + 56, y + dice.Below(16), stops.c_str())
              : Format(R"(<RadialGradientBrush MappingMode="Absolute" Center="%d,%d" GradientOrigin="%d,%d" )"
                       R"(RadiusX="28" RadiusY="8"><RadialGradientBrush.GradientStops>%s)"
                       R"(</RadialGradientBrush.GradientStops></RadialGradientBrush>)",
                       x + 28, y + 8, x + 20 + dice.Below(8), y + 4 + dice.Below(8), stops.c_str());
      body += Format(R"(<Path Data="M %d,%d h 56 v 16 h -56 Z"><Path.Fill>%s</Path.Fill></Path>)", x, y, brush.c_str());
    }
  }
  return body;
}

// Keeps the statistics that the library prints for every page out of the table of results.
class MutedOutput {
 public:
  MutedOutput() {
    const int nowhere = open("/dev/null", O_WRONLY);
    Redirect(nowhere);
  }
  ~MutedOutput() { Redirect(saved_); }

 private:
  static void Redirect(int descriptor) {
    std::fflush(stdout);
    dup2(descriptor, STDOUT_FILENO);
    close(descriptor);
  }

  const int saved_ = dup(STDOUT_FILENO);
};

bool CountJob(const std::wstring& path, const std::string& options, int pages) {
  InkCountHandle* handle = VNT_CreateHandle(options.c_str(), nullptr);
  bool inked = VNT_Initialize(handle, options.c_str(), nullptr) == 1;
  for (InkCountXpsPage page{0, path.c_str()}; inked && page.index < pages; ++page.index) {
    InkCountResult result;
    inked = VNT_Process(handle, &page, &result) > 0;
  }
  VNT_ReleaseHandle(handle);
  return inked;
}

void ReportTimePerPage(benchmark::State& state, int pages) {
  using benchmark::Counter;
  state.counters["a_page"] = Counter(pages, Counter::kIsIterationInvariantRate | Counter::kInvert);
}

void Job(benchmark::State& state, PageMaker makePage, const std::string& level, int pages) {
  XpsBuilder xps;
  const std::string body = makePage(xps);
  for (int page = 0; page < pages; ++page) xps.AddPage(body);
  const auto path = std::filesystem::temp_directory_path() / Format("inkcount-bench-%d.xps", getpid());
  xps.WriteTo(path);

  const MutedOutput muted;
  for (auto _ : state) {
    if (CountJob(path.wstring(), "ID_SRCTYPE=XPS,ID_REDUCELEVEL=" + level, pages)) continue;
    state.SkipWithError("a page was refused or came out blank");
    break;
  }
  ReportTimePerPage(state, pages);
  std::filesystem::remove(path);
}

// What a page costs anybody who looks at all its pixels: each band is erased, and read once.
void EraseAndRead(benchmark::State& state, int reduction) {
  constexpr int kBandHeight = 128;
  const int width = 5100 / reduction, height = 6600 / reduction;
  std::vector<uint32_t> band(width * kBandHeight);
  for (auto _ : state) {
    for (int y = 0; y < height; y += kBandHeight) {
      const auto end = band.begin() + width * std::min(kBandHeight, height - y);
      std::fill(band.begin(), end, UINT32_MAX);
      benchmark::ClobberMemory();
      benchmark::DoNotOptimize(std::accumulate(band.begin(), end, 0u));
    }
  }
  ReportTimePerPage(state, 1);
}

template <typename... Args>
void Register(const std::string& name, Args... args) {
  benchmark::RegisterBenchmark(name.c_str(), args...)->Unit(benchmark::kMillisecond);
}

void RegisterLevel(const std::string& level, int reduction) {
  Register(level + "/EraseAndRead", EraseAndRead, reduction);
  Register(level + "/Text", Job, Text, level, 1);
  Register(level + "/Photo", Job, Photo, level, 1);
  Register(level + "/Vector", Job, Vector, level, 1);
  Register(level + "/Translucent", Job, Translucent, level, 1);
  Register(level + "/Gradient", Job, Gradient, level, 1);
  for (const int pages : {10, 100, 1000}) Register(level + Format("/Text/pages:%d", pages), Job, Text, level, pages);
}

}  // namespace
}  // namespace inkcount

int main(int argc, char** argv) {
  inkcount::RegisterLevel("FULL", 1);
  inkcount::RegisterLevel("OCTA", 8);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
}
