// Writes the C++ source that a generator produces.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace inkcount {

class SourceWriter {
 public:
  // `header` declares what the source is going to define.
  explicit SourceWriter(std::string_view header) {
    *this << "// Generated at build time; do not edit.\n#include \"" << header << "\"\n\nnamespace inkcount {\n\n";
  }

  SourceWriter& operator<<(std::string_view text) {
    text_ += text;
    return *this;
  }

  // A braced list of integers.
  template <typename Range>
  SourceWriter& List(const Range& values) {
    text_ += '{';
    size_t count = 0;
    for (const auto value : values) (text_ += std::to_string(value)) += ++count % 32 ? "," : ",\n";
    return *this << "}";
  }

  // `declaration = {values};`
  template <typename Range>
  void Define(std::string_view declaration, const Range& values) {
    (*this << declaration << " = ").List(values) << ";\n\n";
  }

  // Returns the generator's exit status.
  int Save(const char* path) {
    *this << "}  // namespace inkcount\n";
    std::FILE* file = std::fopen(path, "wb");
    const bool written = file && std::fwrite(text_.data(), 1, text_.size(), file) == text_.size();
    if (file && std::fclose(file) == 0 && written) return EXIT_SUCCESS;
    std::perror(path);
    return EXIT_FAILURE;
  }

 private:
  std::string text_;
};

}  // namespace inkcount
