// A file that is read once, from front to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace inkcount {

class InputFile {
 public:
  static constexpr size_t kMaxPathLength = 1023;

  // Whether the path is there, is short enough and consists of characters that UTF-8 can express.
  static bool IsUsablePath(const wchar_t* path);

  // Opens the file under its UTF-8 name, whatever the locale. A file that cannot be opened reads as empty.
  explicit InputFile(const wchar_t* path);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Returns how many bytes were read: 0 at the end of the file and after an error.
  size_t Read(std::span<uint8_t> buffer);

 private:
  int descriptor_ = -1;
};

}  // namespace inkcount
