// Decimal numbers in markup. The C library's strtod follows the host's locale and rounds differently; pixels depend on
// the last bit, so the arithmetic here is fixed: digit by digit, and the exponent by repeated multiplication.
#pragma once

#include <optional>
#include <string_view>

namespace inkcount {

// Reads white space, a sign, digits, a fraction and an exponent, each of which may be missing, off the front of the
// text. Text without digits gives 0; the result may be infinite or NaN.
double XPSStrtod(std::string_view& text);

// The same for a field that must hold a number: nothing, and the text left as it was, unless there is a digit ahead of
// the exponent and the value is finite.
std::optional<double> XPSScanNumber(std::string_view& text);

}  // namespace inkcount
