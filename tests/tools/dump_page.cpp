// Writes the pixels that the counter is given for one page, and optionally their tags, as pictures.
// The latest messages of an XPS job go to standard error.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "examples/page_file.h"
#include "host/interface_manager.h"
#include "host/xps_render_filter.h"
#include "tests/support/page_raster.h"

namespace inkcount {
namespace {

// Writes `channels` bytes of each pixel, beginning with the one at bit `shift` and going down.
bool WritePicture(const char* path, const PageRaster& page, int shift, int channels) {
  // The picture goes out as binary PPM or PGM, a short text header and then the raw rows.
  std::ofstream file(path, std::ios::binary);
  file << (channels == 3 ? "P6\n" : "P5\n") << page.width() << ' ' << page.height() << "\n255\n";
  std::string row(static_cast<size_t>(page.width()) * channels, '\0');
  // Each row is written in the loop's step, after the inner loop has filled it, and the same
  // buffer then takes the next one. The inner loop tests only for the end of a row, so the pixels
  // have to come in whole rows of page.width().
  for (auto pixel = page.pixels().begin(); pixel != page.pixels().end(); file << row) {
    for (char* out = row.data(); out != row.data() + row.size(); ++pixel) {
      // With shift 16 and three channels the shifts are 16, 8 and 0, and the cast keeps the low
      // byte: 0x01FF8040 gives FF, 80 and 40, and the 01 on top is dropped.
      for (int channel = 0; channel < channels; ++channel) *out++ = static_cast<char>(*pixel >> (shift - 8 * channel));
    }
  }
  // Closing flushes what is still buffered, so a write that fails at the very end shows in the
  // state tested next.
  file.close();
  if (!file) std::fprintf(stderr, "dump_page: cannot write %s\n", path);
  return file.good();
}

void PrintLog(const XPSErrorLog& log) {
  for (uint32_t i = 0; i < log.stored(); ++i) std::fprintf(stderr, "%s\n", log.message(i));
}

bool Render(const char* path, int32_t index, const std::string& level, PageRaster& page) {
  PageFile file(path);
  if (!file.problem().empty()) {
    std::fprintf(stderr, "dump_page: %s %s\n", path, file.problem().c_str());
    return false;
  }
  const std::string options = file.options() + "ID_REDUCELEVEL=" + level;
  CInterfaceManager handle(options.c_str());
  handle.Initialize(options.c_str());
  const void* source = file.Page(index);
  const bool rendered = source && handle.DispatchProcess(source, page) == CInterfaceManager::Outcome::kRendered;
  // The log is printed for refused pages too, since it may hold the reason.
  if (XpsRenderer* renderer = handle.xpsRenderer()) PrintLog(renderer->filter().errorLog());
  if (!rendered) std::fprintf(stderr, "dump_page: page %d of %s is refused\n", index, path);
  return rendered;
}

}  // namespace
}  // namespace inkcount

int main(int argc, char** argv) {
  using namespace inkcount;
  const std::string_view number = argc > 2 ? argv[2] : "";
  int32_t index = 0;
  int32_t level = 0;
  // argc is tested first, so argv[3] is read only when it exists. The number must reach the end of
  // its argument: "2x" stops at the x and brings up the usage text.
  if (argc < 5 || argc > 6 || std::from_chars(number.begin(), number.end(), index).ptr != number.end() ||
      !CStringDecoder(("ID_REDUCELEVEL=" + std::string(argv[3])).c_str()).GetEnum("ID_REDUCELEVEL", level)) {
    std::fputs("usage: dump_page FILE PAGE OCTA|TETRA|HALF|FULL OUT.ppm [TAGS.pgm]\n", stderr);
    return 2;
  }
  PageRaster page;
  const bool done = Render(argv[1], index, argv[3], page) && WritePicture(argv[4], page, 16, 3) &&
                    (argc < 6 || WritePicture(argv[5], page, 24, 1));
  return done ? EXIT_SUCCESS : EXIT_FAILURE;
}
