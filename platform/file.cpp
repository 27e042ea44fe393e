/*
 * Opens a file named by wide characters and reads it through a POSIX descriptor, which the object
 * owns and closes. A rejected path or failed open leaves the descriptor negative, and Read then
 * returns 0.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>

namespace inkcount {
namespace {

constexpr size_t kMaxUtf8Bytes = 4;

constexpr bool IsUnicodeScalar(uint32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

char* AppendUtf8(char* out, uint32_t c) {
  constexpr uint8_t kLeads[kMaxUtf8Bytes] = {0x00, 0xC0, 0xE0, 0xF0};
  // Counts the bytes after the lead: 0x20AC has two and becomes E2 82 AC.
  int trailing = (c >= 0x80) + (c >= 0x800) + (c >= 0x10000);
  *out++ = static_cast<char>(kLeads[trailing] | c >> (6 * trailing));
  while (trailing-- > 0) *out++ = static_cast<char>(0x80 | (c >> (6 * trailing) & 0x3F));
  return out;
}

}  // namespace

bool InputFile::IsUsablePath(const wchar_t* path) {
  if (!path) return false;
  // Looks at one character beyond the limit, enough to tell that a path is too long without
  // scanning the rest.
  const size_t length = wcsnlen(path, kMaxPathLength + 1);
  return length <= kMaxPathLength && std::all_of(path, path + length, IsUnicodeScalar);
}

InputFile::InputFile(const wchar_t* path) {
  if (!IsUsablePath(path)) return;
  char name[kMaxPathLength * kMaxUtf8Bytes + 1];
  char* end = name;
  for (; *path; ++path) end = AppendUtf8(end, *path);
  *end = '\0';
  do {
    descriptor_ = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (descriptor_ < 0 && errno == EINTR);
}

InputFile::~InputFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

size_t InputFile::Read(std::span<uint8_t> buffer) {
  ssize_t count = 0;
  do {
    // A call interrupted by a signal is repeated, not taken for the end.
    count = read(descriptor_, buffer.data(), buffer.size());
  } while (count < 0 && errno == EINTR);
  return std::max<ssize_t>(count, 0);
}

}  // namespace inkcount
