/*
 * Runs small bodies in child processes and checks what the host sees of them: the bytes they send,
 * or a Read that fails because the child ended or was stopped before sending enough. The bodies
 * are functions without captures, so data from the host reaches them through the argument given to
 * Start.
 */
#include "platform/isolated_task.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <numeric>
#include <vector>

namespace inkcount {
namespace {

constexpr IsolatedLimits kLimits{.cpuSeconds = 1, .memoryBytes = 64 << 20, .silenceSeconds = 60};

// waitpid gives 0 for a running child and a process id for a zombie, which it also reaps; with no
// child left it fails with -1.
bool HasChildren() { return waitpid(-1, nullptr, WNOHANG) >= 0; }

TEST(IsolatedTask, SendsMoreThanThePipeHoldsAndThenEnds) {
  // These 400,000 bytes exceed the 64 KiB that a Linux pipe holds by default, so the child can't
  // finish writing before the host reads.
  std::vector<int> sent(100'000), received(sent.size());
  std::iota(sent.begin(), sent.end(), 0);
  const auto body = [](void* argument, const IsolatedOutput& output) {
    const auto& numbers = *static_cast<std::vector<int>*>(argument);
    output.Write(numbers.data(), numbers.size() * sizeof(int));
  };
  IsolatedTask task;
  ASSERT_TRUE(task.Start(body, &sent, kLimits));
  ASSERT_TRUE(task.Read(received.data(), received.size() * sizeof(int)));
  EXPECT_EQ(received, sent);
  EXPECT_FALSE(task.Read(received.data(), 1));
}

TEST(IsolatedTask, AChildThatCrashesSpinsOrBlocksEndsEarlyAndLeavesNoZombie) {
  // The spinning child may be silent for 60 seconds, so the limit of one CPU second has to end it.
  // The blocked one uses no CPU time, which leaves it to the silence limit.
  const std::pair<IsolatedTask::Body, unsigned> cases[] = {
      {[](void*, const IsolatedOutput&) { raise(SIGSEGV); }, 60},
      {[](void*, const IsolatedOutput&) {
         while (getpid() > 0) continue;
       },
       60},
      {[](void*, const IsolatedOutput&) { pause(); }, 1},
  };
  for (const auto& [body, silenceSeconds] : cases) {
    IsolatedTask task;
    ASSERT_TRUE(task.Start(body, nullptr, {kLimits.cpuSeconds, kLimits.memoryBytes, silenceSeconds}));
    char byte;
    EXPECT_FALSE(task.Read(&byte, 1));
    task.Stop();
    EXPECT_FALSE(HasChildren());
  }
}

TEST(IsolatedTask, BoundsTheChildsMemory) {
  const auto body = [](void*, const IsolatedOutput& output) {
    // The first mapping stays in place, so the second would exceed the limit. Neither is touched:
    // the refusal has to come from mmap itself.
    for (const size_t size : {kLimits.memoryBytes / 2, kLimits.memoryBytes}) {
      const bool granted = mmap(nullptr, size, PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) != MAP_FAILED;
      output.Write(&granted, sizeof granted);
    }
  };
  IsolatedTask task;
  bool granted[2];
  ASSERT_TRUE(task.Start(body, nullptr, kLimits) && task.Read(granted, sizeof granted));
  EXPECT_TRUE(granted[0]);
  EXPECT_FALSE(granted[1]);
}

TEST(IsolatedTask, LeavesTheHostsHandlersAndBufferedOutputAlone) {
  const auto ignore = [](int) {};
  const sighandler_t previous = signal(SIGUSR1, ignore);
  FILE* file = std::tmpfile();
  // The text waits in a buffer of which the child has a copy. If the child wrote that out too, the
  // file would end up with 8 bytes instead of 4.
  std::fputs("once", file);

  // The signal would be survived if the host's handler were still in place.
  const IsolatedTask::Body bodies[] = {
      [](void*, const IsolatedOutput& output) { raise(SIGUSR1), output.Write("!", 1); },
      [](void*, const IsolatedOutput&) { std::fflush(nullptr); },
  };
  for (const IsolatedTask::Body body : bodies) {
    IsolatedTask task;
    char byte;
    ASSERT_TRUE(task.Start(body, nullptr, kLimits));
    EXPECT_FALSE(task.Read(&byte, 1));
  }

  EXPECT_EQ(signal(SIGUSR1, previous), static_cast<sighandler_t>(ignore));
  std::fflush(file);
  EXPECT_EQ(lseek(fileno(file), 0, SEEK_END), 4);
  std::fclose(file);
}

}  // namespace
}  // namespace inkcount
