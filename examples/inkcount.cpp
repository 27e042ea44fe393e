// A small print host: counts the pages of one file through the public interface and prints them as a table.
#include <fcntl.h>
#include <inkcount/inkcount.h>
#include <unistd.h>

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "page_file.h"

namespace {

constexpr char kUsage[] =
    "usage: inkcount [--options TEXT] [--pages N] FILE\n"
    "\n"
    "Counts the dots of ink in an XPS file, an enhanced metafile or a binary PPM.\n"
    "  --options TEXT  as in inkcount.h, for example ID_REDUCELEVEL=FULL,ID_COLORMODE=MONO\n"
    "  --pages N       count the first N pages; without it, count up to the first page that is refused\n";

struct Arguments {
  std::string options;
  std::optional<int32_t> pages;
  std::string path;
};

// Any word it cannot take makes the whole command line invalid. An option that comes last has no
// value, so it falls through to the test for a leading dash and is refused there, as --help is. A
// second file name is refused too, while a repeated option replaces the earlier value.
std::optional<Arguments> ParseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--options" && i + 1 < argc) {
      arguments.options = argv[++i];
    } else if (word == "--pages" && i + 1 < argc) {
      const std::string_view number = argv[++i];
      // The number is written into the optional itself, which starts at 0. Text without digits, or
      // a number too big for 32 bits, leaves that 0 and fails the test for at least 1; 12x stops
      // before its end.
      const auto parsed = std::from_chars(number.begin(), number.end(), arguments.pages.emplace(0));
      if (parsed.ptr != number.end() || *arguments.pages < 1) return std::nullopt;
    } else if (word.starts_with('-') || !arguments.path.empty()) {
      return std::nullopt;
    } else {
      arguments.path = word;
    }
  }
  return arguments.path.empty() ? std::nullopt : std::optional(arguments);
}

// The library prints its diagnostics to standard output, so the table gets a descriptor of its own.
std::FILE* SeparateTableFromDiagnostics() {
  // The duplicate must be made before /dev/null takes over the descriptor of standard output, or
  // the table would go there too.
  std::FILE* table = fdopen(dup(STDOUT_FILENO), "w");
  if (!table || dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO) < 0) return nullptr;
  std::setvbuf(table, nullptr, _IOLBF, 0);
  return table;
}

void PrintRow(std::FILE* table, const std::string& label, double coverage, const InkCountDots& dots) {
  std::fprintf(table, "%5s %8.2f%% %12" PRIu64 " %12" PRIu64 " %12" PRIu64 " %12" PRIu64 "\n", label.c_str(),
               100 * coverage / double{INKCOUNT_FULL_COVERAGE}, dots.cyan, dots.magenta, dots.yellow, dots.black);
}

bool Count(const Arguments& arguments, std::FILE* table) {
  const char* name = arguments.path.c_str();
  PageFile file(arguments.path);
  if (!file.problem().empty()) {
    std::fprintf(stderr, "inkcount: %s %s\n", name, file.problem().c_str());
    return false;
  }
  // The file's own options end in a comma, so the user's text can follow directly.
  const std::string options = file.options() + arguments.options;
  const std::unique_ptr<InkCountHandle, decltype(&VNT_ReleaseHandle)> handle(VNT_CreateHandle(options.c_str(), nullptr),
                                                                             VNT_ReleaseHandle);
  // This returns 0 only for a null handle, which is what a failed allocation leaves.
  if (!VNT_Initialize(handle.get(), options.c_str(), nullptr)) {
    std::fprintf(stderr, "inkcount: out of memory\n");
    return false;
  }

  InkCountResult result = {};
  double coverageSum = 0;
  bool complete = true;
  for (int32_t index = 0; index < arguments.pages.value_or(INT32_MAX); ++index) {
    const void* source = file.Page(index);
    // VNT_Process returns 0 for a null source, which would pass for a page without ink, so -1
    // stands for it here.
    const int32_t coverage = source ? VNT_Process(handle.get(), source, &result) : -1;
    if (coverage >= 0) {
      if (result.pagesBefore == 0) {
        std::fprintf(table, "%5s %9s %12s %12s %12s %12s\n", "page", "coverage", "cyan", "magenta", "yellow", "black");
      }
      PrintRow(table, std::to_string(index + 1), coverage, result.page);
      coverageSum += coverage;
      continue;
    }
    // The interface does not tell a page that is missing from one that is broken.
    if (arguments.pages || index == 0) {
      std::fprintf(stderr, "inkcount: page %d of %s is missing or cannot be rendered\n", index + 1, name);
      complete = false;
    }
    // With --pages 3 and a broken second page, pages 1 and 3 are still counted, and the result is
    // a failure. Without --pages, the first refusal ends the count.
    if (!arguments.pages) break;
  }
  if (const uint32_t counted = result.pagesAfter) {
    // The mean is over the pages counted, not those asked for: 10% and 30% give 20% even if a
    // third page failed.
    PrintRow(table, "total", coverageSum / counted, result.accumulated);
    std::fprintf(table, "%u page%s counted\n", counted, counted == 1 ? "" : "s");
  }
  return complete;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Arguments> arguments = ParseArguments(argc, argv);
  if (!arguments) {
    const bool askedForHelp = argc == 2 && std::string_view(argv[1]) == "--help";
    std::fputs(kUsage, askedForHelp ? stdout : stderr);
    return askedForHelp ? EXIT_SUCCESS : 2;
  }
  std::FILE* table = SeparateTableFromDiagnostics();
  const bool counted = table && Count(*arguments, table);
  // Closing writes out what is still buffered, so it can reveal a full disk that ferror did not.
  if (!table || std::ferror(table) || std::fclose(table) != 0) {
    std::fprintf(stderr, "inkcount: cannot write to standard output\n");
    return EXIT_FAILURE;
  }
  return counted ? EXIT_SUCCESS : EXIT_FAILURE;
}
