// What a host does around the library (threads, small stacks, a locale) changes no count.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <thread>

#include "inkcount/inkcount.h"
#include "tests/support/sample_document.h"

namespace inkcount {
namespace {

#ifdef INKCOUNT_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Sanitizers make frames several times as large.
constexpr size_t kStackBytes = kSanitized ? 2048 << 10 : 256 << 10;

// Of every page: its coverage and its four inks.
using JobCounts = std::vector<std::array<int64_t, 5>>;

// The set-up writes a sample job and counts it on the main thread in plain surroundings, which
// gives expected_; a test then counts under other conditions.
class Surroundings : public testing::Test {
 protected:
  Surroundings() { std::filesystem::create_directory(folder_); }
  ~Surroundings() override { std::filesystem::remove_all(folder_); }

  void SetUp() override { Load(SampleDocument()); }

  void Load(const std::vector<ZipEntry>& entries) {
    std::ofstream(path_, std::ios::binary) << MakeZip(entries);
    expected_ = Count();
    // A refused page gives -1, and two counts that both failed would compare as equal later, so
    // each page must show ink here.
    for (const auto& page : expected_) ASSERT_GT(page[0], 0);
  }

  // Visits the pages from firstPage on and wraps around: with 5 pages, a start at 3 gives 3, 4, 0,
  // 1, 2. Each result is stored under its page number, so counts made in different orders can be
  // compared.
  JobCounts Count(int firstPage = 0, int pageCount = SamplePageCount()) const {
    const std::wstring path = path_.wstring();
    InkCountHandle* handle = VNT_CreateHandle("ID_SRCTYPE=XPS,ID_REDUCELEVEL=HALF", nullptr);
    VNT_Initialize(handle, "", nullptr);
    JobCounts counts(pageCount);
    for (int i = 0; i < pageCount; ++i) {
      const InkCountXpsPage page{(firstPage + i) % pageCount, path.c_str()};
      InkCountResult result = {};
      const int32_t coverage = VNT_Process(handle, &page, &result);
      const InkCountDots& dots = result.page;
      counts[page.index] = {coverage, int64_t(dots.cyan), int64_t(dots.magenta), int64_t(dots.yellow),
                            int64_t(dots.black)};
    }
    VNT_ReleaseHandle(handle);
    return counts;
  }

  // The process number keeps test processes that run at once apart. path_ is built from folder_
  // and so has to be declared after it.
  const std::filesystem::path folder_ = testing::TempDir() + "inkcount-" + std::to_string(getpid());
  const std::filesystem::path path_ = folder_ / "job.xps";
  JobCounts expected_;
};

TEST_F(Surroundings, EightHandlesOnEightThreads) {
  // Unlike the C library, a sanitizer does not keep its heap usable in a child that is forked while threads allocate.
  if (kSanitized) {
    std::vector<ZipEntry> entries = SampleDocument();
    for (auto& [name, data] : entries) {
      if (name.ends_with(".fpage") && data.find(".wdp") != data.npos) data.replace(data.find(".wdp"), 4, ".jpg");
    }
    // Writes the job again and renews expected_, so that the threads are compared with the pages
    // as altered.
    Load(entries);
  }
  std::array<JobCounts, 8> counts;
  std::latch start(counts.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < counts.size(); ++i) {
    // The loop changes i while the threads run, hence the copy; each thread writes only its own
    // element of counts.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      counts[i] = Count(static_cast<int>(i / 2));  // In pairs, so that the same code runs at the same time too.
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const JobCounts& ofThread : counts) EXPECT_EQ(ofThread, expected_);
}

TEST_F(Surroundings, ADecimalComma) {
  const std::string command = "localedef -i de_DE -f ISO-8859-1 '" + (folder_ / "de_DE").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << "scripts/packages.txt names the package of the locale sources";
  // The C library finds the new locale only if this is set before setlocale runs.
  setenv("LOCPATH", folder_.c_str(), 1);
  ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE"));
  EXPECT_STREQ(std::localeconv()->decimal_point, ",");
  const JobCounts counts = Count();
  // The plain locale is back before the comparison, so a mismatch does not leave the comma to
  // later tests.
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  EXPECT_EQ(counts, expected_);
}

// Visuals that each paint with the one before recurse deeper than anything else does.
TEST_F(Surroundings, TheDeepestPageOnASmallStack) {
  std::string visuals = R"(<Path x:Key="v0" Data="M 0,0 H 99 V 99 Z" Fill="#000000"/>)";
  XpsBuilder xps;
  constexpr int kDeepest = 120;
  for (int depth = 1; depth <= kDeepest; ++depth) {
    // Page n, counted from 0, fills its path with visual vn, which leads back through the earlier
    // ones to v0: page 15 nests 16 brushes and the last page 120.
    const std::string fill = R"( Data="M 0,0 H 99 V 99 H 0 Z"><Path.Fill><VisualBrush Visual="{StaticResource v)" +
                             std::to_string(depth - 1) +
                             R"(}" Viewbox="0,0,99,99" Viewport="0,0,99,99" TileMode="Tile")" +
                             R"( ViewboxUnits="Absolute" ViewportUnits="Absolute"/></Path.Fill></Path>)";
    xps.AddPage("<FixedPage.Resources><ResourceDictionary>" + visuals +
                    "</ResourceDictionary></FixedPage.Resources><Path" + fill,
                99, 99);
    visuals += R"(<Path x:Key="v)" + std::to_string(depth) + '"' + fill;
  }
  xps.WriteTo(path_);

  JobCounts counts;
  auto work = [&] { counts = Count(0, kDeepest); };
  // std::thread has no way to set a stack size, hence the direct use of pthreads.
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kStackBytes);
  pthread_t thread;
  const auto run = [](void* argument) -> void* { return (*static_cast<decltype(work)*>(argument))(), nullptr; };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, &work), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  EXPECT_GT(counts[15][0], 0);
  // Nesting this deep has to be refused; running off the end of the stack would kill the whole
  // test process.
  EXPECT_EQ(counts.back()[0], -1);
}

}  // namespace
}  // namespace inkcount
