/*
 * Eight threads each count the same five pages through a handle of their own while sharing one
 * metafile; their totals must equal a count made afterwards on the main thread.
 */
#include <gtest/gtest.h>

#include <array>
#include <latch>
#include <thread>

#include "tests/support/emf_builder.h"
#include "tests/support/emf_page.h"

namespace inkcount {
namespace {

// The threads come first, so that they also race for the list of installed fonts.
TEST(EmfThreads, EightHandlesShareOneMetafile) {
  const Metafile metafile = OpenMetafile(SampleMetafile());
  const auto count = [&] {
    CInterfaceManager handle("ID_REDUCELEVEL=FULL");
    handle.Initialize("");
    InkCountResult result = {};
    for (int page = 0; page < 5; ++page) EXPECT_GT(handle.Process(metafile.get(), result), 0);
    return result.accumulated.total;
  };
  std::array<uint64_t, 8> totals;
  // Holds each thread until all eight have arrived, so that the handles are created and used at
  // the same time.
  std::latch start(totals.size());
  std::vector<std::thread> threads;
  for (uint64_t& total : totals) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      total = count();
    });
  }
  for (std::thread& thread : threads) thread.join();
  const uint64_t alone = count();
  for (const uint64_t total : totals) EXPECT_EQ(total, alone);
}

}  // namespace
}  // namespace inkcount
