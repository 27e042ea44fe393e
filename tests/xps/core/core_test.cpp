/*
 * Holds error reporting, the severity table and number parsing to exact results. The log tests
 * read finished messages back through TestLog, or run a bare XPSErrorLog over a local buffer with
 * a hook that hears of dropped messages. The number tests pass a string_view that the parser moves
 * forward, so they check both the value and what is left of the text. Each test builds its own
 * objects, and no state passes between them.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "tests/support/test_job.h"
#include "xpsrip/xps/core/number.h"

namespace inkcount {
namespace {

using enum XPSErrorCode;

TEST(ErrorLog, PrefixesAndCutsMessages) {
  TestLog log;
  EXPECT_EQ(XPSReportError(log, kNotFound, "%s %d", "part", 7), kNotFound);
  EXPECT_EQ(XPSReportError(log, kNeedsTransparency, "unnamed"), kNeedsTransparency);
  XPSReportWarning(log, "named");
  log.nameFn = nullptr;
  XPSReportWarning(log, "bare");
  // Code 46 comes out without a description or a colon. Once nameFn is null, a warning keeps its
  // description but loses the colon.
  EXPECT_EQ(log.text(), "(33:Not found): part 7\n(46) unnamed\n(0:Warning): named\n(0:Warning) bare\n");

  TestLog cut;
  XPSReportWarning(cut, "%s", std::string(1000, 'x').c_str());
  // The prefix and the 1000 letters together are cut to 299 characters, and the newline that ends
  // each message in text() makes 300.
  EXPECT_EQ(cut.text().size(), 299u + 1);
}

TEST(ErrorLog, DropsTheOldestWhenTheRingIsFull) {
  char buffer[1024];
  XPSErrorLog log;
  EXPECT_EQ(log.Init(std::span(buffer, 399)), kInvalidValue);
  ASSERT_EQ(log.Init(buffer), kOk);
  std::string dropped;
  log.userData = &dropped;
  log.dropFn = [](uint32_t, void* out, const char* text) { *static_cast<std::string*>(out) += text[0]; };

  // Nine messages of 100 bytes fit into 984, and the letters a to l make twelve, so a, b and c are
  // dropped and d to l stay. The message of 2000 bytes that follows is not stored and pushes
  // nothing out.
  for (char c = 'a'; c < 'm'; ++c) log.Append(std::string(96, c));  // 100 bytes each in a ring of 984.
  log.Append(std::string(2000, 'z'));
  EXPECT_EQ(dropped, "abc");
  ASSERT_EQ(log.stored(), 9u);
  EXPECT_EQ(log.message(0), std::string(96, 'd'));
  EXPECT_EQ(log.message(8), std::string(96, 'l'));
}

TEST(SeverityTable, OnlyParsingForgivesMissingItems) {
  const XPSSeverityTable table;
  EXPECT_EQ(table.Lookup(XPSSeverityContext::kParse, kNotFound), kOk);
  EXPECT_EQ(table.Lookup(XPSSeverityContext::kSequence, kNotFound), kRecover);
  EXPECT_EQ(table.Lookup(XPSSeverityContext::kParse, kAbandonPage), kAbandonPage);
  // A context or a code outside the table gives an internal error, even where the code passed in
  // is kOk.
  EXPECT_EQ(table.Lookup(XPSSeverityContext{8}, kOk), kInternalError);
  EXPECT_EQ(table.Lookup(XPSSeverityContext::kParse, XPSErrorCode{49}), kInternalError);
}

TEST(Number, ReadsAsFarAsTheNumberGoes) {
  const struct {
    std::string_view text;
    double value;
    std::string_view rest;
    bool isField;
  } kCases[] = {
      {"1.5", 1.5, "", true},         {" \t-2 3", -2, " 3", true},
      {"+.5.5", 0.5, ".5", true},     {"7.", 7, "", true},
      {"25e-1", 25 * 0.1, "", true},  {"1e,", 1, ",", true},
      {"1,5", 1, ",5", true},         {"nan", 0, "nan", false},
      {"-e5", 0, "", false},          {"1e4000000000", INFINITY, "", false},
      {"1e-4000000000", 0, "", true},
  };
  for (const auto& c : kCases) {
    std::string_view text = c.text;
    EXPECT_EQ(XPSStrtod(text), c.value) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
    // The second reading starts again from the full text. XPSScanNumber is the stricter one: it
    // refuses "-e5" and an infinite result, which XPSStrtod consumes whole, and leaves the text
    // untouched when it refuses.
    text = c.text;
    EXPECT_EQ(XPSScanNumber(text).has_value(), c.isField) << c.text;
    EXPECT_EQ(text, c.isField ? c.rest : c.text);
  }
}

// The digits are gathered in an integer where that is exact; the bits must be those of taking them one by one in
// doubles, on both sides of the point and on both sides of the sixteenth digit, where rounding begins.
TEST(Number, GivesTheBitsOfDigitByDigitArithmetic) {
  const auto byDigits = [](std::string_view whole, std::string_view fraction) {
    double value = 0;
    for (const char digit : whole) value = value * 10 + (digit - '0');
    double part = 0;
    double scale = 1;
    for (const char digit : fraction) {
      part = part * 10 + (digit - '0');
      scale *= 10;
    }
    return value + part / scale;
  };
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, and
  // 18446744073709551617 is 2^64 + 1, which would wrap to 1 in 64 bits. The empty run gives texts
  // such as ".7" and "7.".
  const std::string_view kRuns[] = {"",
                                    "7",
                                    "0000000000000001",
                                    "999999999999999",
                                    "9999999999999999",
                                    "9007199254740993",
                                    "1234567890123456789",
                                    "123456789012345678901234567890",
                                    "18446744073709551617"};
  for (const std::string_view whole : kRuns) {
    for (const std::string_view fraction : kRuns) {
      if (whole.empty() && fraction.empty()) continue;
      const std::string text = std::string(whole) + "." + std::string(fraction);
      std::string_view rest = text;
      const double expected = byDigits(whole, fraction);
      EXPECT_EQ(std::bit_cast<uint64_t>(XPSStrtod(rest)), std::bit_cast<uint64_t>(expected)) << text;
      EXPECT_TRUE(rest.empty()) << text;
    }
  }
}

}  // namespace
}  // namespace inkcount
