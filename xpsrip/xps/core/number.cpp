#include "xpsrip/xps/core/number.h"

#include <algorithm>
#include <cmath>

#include "xpsrip/base/ascii.h"

namespace inkcount {
namespace {

// More decades than lie between the smallest and the largest double, so a larger exponent changes nothing.
constexpr int kMaxExponent = 700;

bool ConsumeMinusOrPlus(std::string_view& text) { return !Consume(text, '+') && Consume(text, '-'); }

template <typename Visit>
bool ConsumeDigits(std::string_view& text, Visit visit) {
  size_t count = 0;
  for (; count < text.size() && IsDigit(text[count]); ++count) visit(text[count] - '0');
  text.remove_prefix(count);
  return count > 0;
}

double ApplyExponent(double value, std::string_view& text) {
  const double factor = ConsumeMinusOrPlus(text) ? 0.1 : 10.0;
  int exponent = 0;
  ConsumeDigits(text, [&](int digit) { exponent = std::min(exponent * 10 + digit, kMaxExponent); });
  for (; exponent > 0 && value != 0 && std::isfinite(value); --exponent) value *= factor;
  return value;
}

struct Number {
  double value;
  bool hasDigits;
};

// In line in both callers: a number is read for every coordinate of every path.
[[gnu::always_inline]] inline Number ReadNumber(std::string_view& text) {
  text = SkipSpace(text);
  const bool negative = ConsumeMinusOrPlus(text);
  double value = 0;
  bool hasDigits = ConsumeDigits(text, [&](int digit) { value = value * 10 + digit; });
  if (Consume(text, '.')) {
    double fraction = 0;
    double scale = 1;
    hasDigits |= ConsumeDigits(text, [&](int digit) {
      fraction = fraction * 10 + digit;
      scale *= 10;
    });
    value += fraction / scale;
  }
  if (Consume(text, 'e') || Consume(text, 'E')) value = ApplyExponent(value, text);
  return {negative ? -value : value, hasDigits};
}

}  // namespace

double XPSStrtod(std::string_view& text) { return ReadNumber(text).value; }

std::optional<double> XPSScanNumber(std::string_view& text) {
  std::string_view rest = text;
  const Number number = ReadNumber(rest);
  if (!number.hasDigits || !std::isfinite(number.value)) return std::nullopt;
  text = rest;
  return number.value;
}

}  // namespace inkcount
