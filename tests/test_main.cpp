// Every rendered page prints its statistics to standard output, which would bury the report. So that is muted while a
// test runs, except while the report itself is being written.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdio>

namespace {

void SendOutputTo(int descriptor) {
  std::fflush(stdout);
  dup2(descriptor, STDOUT_FILENO);
}

// Listeners hear of a start or a failure in the order of their list, and of an end in the reverse order.
class Unmute final : public testing::EmptyTestEventListener {
 public:
  explicit Unmute(int report) : report_(report) {}
  void OnTestPartResult(const testing::TestPartResult&) override { SendOutputTo(report_); }

 private:
  int report_;
};

class Mute final : public testing::EmptyTestEventListener {
 public:
  explicit Mute(int report) : report_(report) {}
  void OnTestStart(const testing::TestInfo&) override { SendOutputTo(nowhere_); }
  void OnTestPartResult(const testing::TestPartResult&) override { SendOutputTo(nowhere_); }
  void OnTestEnd(const testing::TestInfo&) override { SendOutputTo(report_); }

 private:
  int report_;
  int nowhere_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer());
  const int report = dup(STDOUT_FILENO);
  listeners.Append(new Unmute(report));
  listeners.Append(printer);
  listeners.Append(new Mute(report));
  return RUN_ALL_TESTS();
}
