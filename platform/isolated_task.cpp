// The child is made with fork() and not with a bare clone(), although that would spare the host a SIGCHLD: only fork()
// leaves the C library's heap usable in the child of a host that has other threads.
#include "platform/isolated_task.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace inkcount {
namespace {

template <typename Call>
auto RetryIfInterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

// Bytes of address space that this process has mapped; 0 when the system does not tell.
size_t MappedBytes() {
  const int file = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  char text[32];
  const ssize_t length = read(file, text, sizeof text);
  close(file);
  size_t pages = 0;
  if (length > 0) std::from_chars(text, text + length, pages);
  return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

template <typename Resource>
void LowerLimit(Resource resource, rlim_t value) {
  rlimit limit{};
  if (getrlimit(resource, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max = std::min(value, limit.rlim_cur);
  setrlimit(resource, &limit);
}

void KeepOnlyDescriptor(int descriptor) {
  for (int other = 0; other < descriptor; ++other) close(other);
  closefrom(descriptor + 1);
}

// Entered with every signal blocked, so none can reach a handler of the host before the defaults are back.
[[noreturn]] void RunChild(IsolatedTask::Body body, void* argument, const IsolatedLimits& limits, int descriptor) {
  for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  KeepOnlyDescriptor(descriptor);
  if (const size_t mapped = MappedBytes()) LowerLimit(RLIMIT_AS, mapped + limits.memoryBytes);
  LowerLimit(RLIMIT_CPU, limits.cpuSeconds);
  prctl(PR_SET_DUMPABLE, 0);  // A core file would hold all of the host's memory.

  body(argument, IsolatedOutput(descriptor));
  _exit(0);
}

}  // namespace

void IsolatedOutput::Write(const void* data, size_t size) const {
  const auto* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = RetryIfInterrupted([&] { return write(descriptor_, next, size); });
    if (written <= 0) _exit(1);
    next += written;
    size -= static_cast<size_t>(written);
  }
}

bool IsolatedTask::Start(Body body, void* argument, const IsolatedLimits& limits) {
  Stop();
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;

  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t child = fork();
  if (child == 0) RunChild(body, argument, limits, ends[1]);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);

  close(ends[1]);
  if (child < 0) {
    close(ends[0]);
    return false;
  }
  child_ = child;
  descriptor_ = ends[0];
  silenceMilliseconds_ = static_cast<int>(limits.silenceSeconds * 1000);
  return true;
}

bool IsolatedTask::Read(void* data, size_t size) {
  if (descriptor_ < 0) return false;
  auto* next = static_cast<char*>(data);
  while (size > 0) {
    pollfd request{descriptor_, POLLIN, 0};
    if (RetryIfInterrupted([&] { return poll(&request, 1, silenceMilliseconds_); }) <= 0) return false;
    const ssize_t count = RetryIfInterrupted([&] { return read(descriptor_, next, size); });
    if (count <= 0) return false;
    next += count;
    size -= static_cast<size_t>(count);
  }
  return true;
}

void IsolatedTask::Stop() {
  if (child_ < 0) return;
  // A host that collects all its children may have taken this one, and the id may be someone else's by now: only a
  // child that is still ours and still running is signalled.
  if (waitpid(child_, nullptr, WNOHANG) == 0) {
    kill(child_, SIGKILL);
    RetryIfInterrupted([&] { return waitpid(child_, nullptr, 0); });
  }
  close(descriptor_);
  child_ = -1;
  descriptor_ = -1;
}

}  // namespace inkcount
