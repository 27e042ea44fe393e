// The lexical rules of geometry texts: point lists, number lists and the abbreviated syntax. They are lenient in one
// way: whatever clings to the end of a pair or a number, up to the next blank or command, is passed over.
#pragma once

#include <optional>
#include <string_view>

#include "xpsrip/base/ascii.h"
#include "xpsrip/base/matrix.h"
#include "xpsrip/xps/core/number.h"

namespace inkcount {

class XPSGeometryScanner {
 public:
  explicit XPSGeometryScanner(std::string_view text) : rest_(SkipSpace(text)) {}

  bool atEnd() const { return rest_.empty(); }
  bool atEndOfArguments() const { return atEnd() || IsCommand(rest_.front()); }
  // 0 at the end.
  char peek() const { return atEnd() ? '\0' : rest_.front(); }

  // Steps over anything up to the next command letter and gives that; 0 when there is none.
  char NextCommand() {
    while (!atEndOfArguments()) rest_.remove_prefix(1);
    const char command = peek();
    if (command != '\0') rest_ = SkipSpace(rest_.substr(1));
    return command;
  }

  // These two give nothing, and stay where they are, unless what they read comes next.

  std::optional<float> NextNumber() {
    const std::optional<double> number = ReadNumber(rest_);
    if (!number) return std::nullopt;
    FinishToken();
    return static_cast<float>(*number);
  }

  template <typename T = float>
  std::optional<BasicPoint<T>> NextPair() {
    std::string_view text = rest_;
    const std::optional<double> x = ReadNumber(text);
    text = SkipSpace(text);
    if (!x || !Consume(text, ',')) return std::nullopt;
    text = SkipSpace(text);
    const std::optional<double> y = ReadNumber(text);
    if (!y) return std::nullopt;
    rest_ = text;
    FinishToken();
    return BasicPoint<T>{static_cast<T>(*x), static_cast<T>(*y)};
  }

 private:
  static constexpr bool IsExponentMark(char c) { return c == 'e' || c == 'E'; }
  static constexpr bool IsCommand(char c) { return IsLetter(c) && !IsExponentMark(c); }

  static std::optional<double> ReadNumber(std::string_view& text) {
    const char first = text.empty() ? '\0' : text.front();
    if (!IsDigit(first) && first != '-' && first != '.' && first != '+' && !IsExponentMark(first)) return std::nullopt;
    return XPSStrtod(text);
  }

  void FinishToken() {
    while (!atEndOfArguments() && !IsSpace(rest_.front())) rest_.remove_prefix(1);
    rest_ = SkipSpace(rest_);
  }

  std::string_view rest_;  // Never begins with a blank.
};

}  // namespace inkcount
