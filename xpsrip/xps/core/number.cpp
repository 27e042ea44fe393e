#include "xpsrip/xps/core/number.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "xpsrip/base/ascii.h"

namespace inkcount {
namespace {

// More decades than lie between the smallest and the largest double, so a larger exponent changes nothing.
constexpr int kMaxExponent = 700;

// Every integer below 2^53 is a double, and 10^15 lies below it: in a run of at most this many digits, each step of
// value * 10 + digit, and each power of ten, is exact whether it is made in doubles or in an integer. The integer is
// the cheaper, and gives the same bits. A longer run is taken again in doubles, rounding at each step as always.
constexpr size_t kExactDigits = 15;
constexpr double kPowersOfTen[kExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

template <typename Visit>
bool ConsumeDigits(std::string_view& text, Visit visit) {
  size_t count = 0;
  for (; count < text.size() && IsDigit(text[count]); ++count) visit(text[count] - '0');
  text.remove_prefix(count);
  return count > 0;
}

// Steps over a sign; true for a minus.
bool ConsumeSign(std::string_view& text) { return !Consume(text, '+') && Consume(text, '-'); }

double ApplyExponent(double value, std::string_view& text) {
  const double factor = ConsumeSign(text) ? 0.1 : 10.0;
  int exponent = 0;
  ConsumeDigits(text, [&](int digit) { exponent = std::min(exponent * 10 + digit, kMaxExponent); });
  for (; exponent > 0 && value != 0 && std::isfinite(value); --exponent) value *= factor;
  return value;
}

// A run of digits, as the steps value = value * 10 + digit and scale = scale * 10, from 0 and 1, give it.
struct DigitRun {
  double value;
  double scale;
  bool any;
};

[[gnu::always_inline]] inline DigitRun ConsumeDigitRun(const char*& at, const char* end) {
  const char* const start = at;
  uint64_t exact = 0;  // Wraps beyond 19 digits, when it is not used.
  for (unsigned digit; at != end && (digit = static_cast<unsigned char>(*at) - '0') < 10; ++at) {
    exact = exact * 10 + digit;
  }
  const size_t count = at - start;
  if (count <= kExactDigits) return {static_cast<double>(exact), kPowersOfTen[count], count > 0};
  DigitRun run{0, 1, true};
  for (const char* digit = start; digit != at; ++digit) {
    run.value = run.value * 10 + (*digit - '0');
    run.scale *= 10;
  }
  return run;
}

struct Number {
  double value;
  bool hasDigits;
};

// In line in both callers: a number is read for every coordinate of every path.
[[gnu::always_inline]] inline Number ReadNumber(std::string_view& text) {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end && IsSpace(*at)) ++at;
  const bool negative = at != end && *at == '-';
  if (at != end && (negative || *at == '+')) ++at;
  const DigitRun whole = ConsumeDigitRun(at, end);
  double value = whole.value;
  bool hasDigits = whole.any;
  if (at != end && *at == '.') {
    const DigitRun fraction = ConsumeDigitRun(++at, end);
    hasDigits |= fraction.any;
    value += fraction.value / fraction.scale;
  }
  text.remove_prefix(at - text.data());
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
