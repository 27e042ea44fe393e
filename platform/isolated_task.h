// Runs code that cannot be trusted with hostile input in a short-lived child process, which sends its results back
// through a pipe. Whatever the child does (crash, spin, eat memory), the caller only sees its output end early.
//
// The child is a copy of the calling process, so it reads its input straight from the caller's memory. It runs none of
// the host's signal handlers or exit handlers, holds none of its files, and flushes none of its buffered output.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace inkcount {

// The child's end of the pipe.
class IsolatedOutput {
 public:
  explicit IsolatedOutput(int descriptor) : descriptor_(descriptor) {}

  // Ends the child when the parent no longer listens.
  void Write(const void* data, size_t size) const;

 private:
  int descriptor_;
};

struct IsolatedLimits {
  // Processor time, not wall time, so that a busy machine does not turn a good file into a bad one.
  unsigned cpuSeconds;
  // Address space on top of what the parent has mapped.
  size_t memoryBytes;
  // The longest silence; it catches a child that blocks without using the processor.
  unsigned silenceSeconds;
};

class IsolatedTask {
 public:
  using Body = void (*)(void* argument, const IsolatedOutput& output);

  IsolatedTask() = default;
  IsolatedTask(const IsolatedTask&) = delete;
  IsolatedTask& operator=(const IsolatedTask&) = delete;
  ~IsolatedTask() { Stop(); }

  // False when the system has no process or descriptor to spare.
  [[nodiscard]] bool Start(Body body, void* argument, const IsolatedLimits& limits);

  // Waits for exactly `size` bytes of output. False when the child ended, or fell silent, before it sent them.
  [[nodiscard]] bool Read(void* data, size_t size);

  // Ends the child, if there is one, and collects it.
  void Stop();

 private:
  pid_t child_ = -1;
  int descriptor_ = -1;
  int silenceMilliseconds_ = 0;
};

}  // namespace inkcount
