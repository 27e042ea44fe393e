/*
 * Checks how the indices and the text of a glyph run are merged into one list of entries, and
 * which pairs of strings are refused. Resolve prints the merged run as text so that a whole run
 * fits in one table row.
 */
#include "xpsrip/xps/page/text/glyph_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/test_pool.h"

namespace inkcount {
namespace {

// Characters as they are ('*' beyond ASCII) and indices after '#', each with what it has of advance and offsets; or
// the error code.
std::string Resolve(std::string_view indices, std::string_view text) {
  TestPool pool;
  PoolVector<XPSGlyphRunEntry> run(pool);
  const XPSErrorCode status = XPSResolveCharacterStrings(indices, text, run);
  if (Failed(status)) return std::to_string(ToNumber(status));
  std::ostringstream out;
  for (const auto& [code, advance, offset] : run) {
    if (code.isCharacter()) out << (code.character() < 0x80 ? static_cast<char>(code.character()) : '*');
    if (!code.isCharacter()) out << '#' << code.index();
    if (advance) out << '+' << *advance;
    if (offset != PDIPoint{}) out << '(' << offset.x << ' ' << offset.y << ')';
    out << ' ';
  }
  return out.str();
}

// An entry without an index takes the next character, and characters left over follow as they are:
// "5;;7" over "abcd" gives #5, b, #7, d. A leading "{}" is dropped from the text. A negative
// advance counts as none, but its offsets still hold.
TEST(GlyphRun, JoinsCharactersAndIndices) {
  const struct {
    // A cluster "(2:1)" spends two characters on one glyph, counted in UTF-16 units, so U+1F600
    // alone fills it. A count of 5000 may exceed the text, while 5001 is refused, and an index too
    // large for an int is clamped.
    const char *indices, *text, *expected;
  } cases[] = {
      {"", "a\u20ACb", "a * b "},
      {"", "{}{a}", "{ a } "},
      {"5;;7", "abcd", "#5 b #7 d "},
      {"5;6;7", "", "#5 #6 #7 "},
      {"5;6;", "", "#5 #6 "},
      {"5;6", "\u20AC", "#5 #6 "},
      {",50;3,1e1,-2.5,4;,,1", "abc", "a+50 #3+10(-2.5 4) c(1 0) "},
      {"5,-10,20;6,.5,+1", "ab", "#5(20 0) #6+0.5(1 0) "},
      {" (2 : 1) 5 , 10 , 20 ; 6 ; ", "abc", "#5+10(20 0) #6 "},
      {"(2:1)5", "fix", "#5 x "},
      {"(2)5", "fix", "#5 x "},
      {"(1:2)3;4", "xy", "#3 #4 y "},
      {"(3:2)3;4;5", "abcde", "#3 #4 #5 e "},
      {"(2:1)5", "\U0001F600x", "#5 x "},
      {"(3:1)5", "a\U0001F600x", "#5 x "},
      {"(2:2)5;6", "\U0001F600x", "#5 #6 x "},
      {"(5000:1)5;6", "ab", "#5 #6 "},
      {"99999999999", "", "#2147483647 "},
      {"(0:1)5", "a", "16"},
      {"(1:)5", "a", "16"},
      {"(5001:1)5", "a", "21"},
      {"", "{a", "21"},
      {"", "a\xE2\x82", "21"},
  };
  for (const auto& [indices, text, expected] : cases)
    EXPECT_EQ(Resolve(indices, text), expected) << indices << " " << text;
}

// The clusters ask for 1000 times 5000, or five million, glyphs from a string of about 9000 bytes,
// and the run is refused with an error.
TEST(GlyphRun, ClustersCannotBlowARunUp) {
  std::string indices;
  for (int i = 0; i < 1000; ++i) indices += "(1:5000);";
  EXPECT_EQ(Resolve(indices, "a"), "25");
}

TEST(GlyphRun, RefusesStringsThatCannotBeDrawn) {
  const auto passes = [](XPSText indices, XPSText text, bool sideways = false) {
    XPSGlyphsAttributes attributes;
    attributes.indices = indices;
    attributes.unicodeString = text;
    attributes.isSideways = sideways;
    // Applies to each case, so the last one combines sideways glyphs with a right-to-left level.
    attributes.bidiLevel = 1;
    return XPSGlyphsCheckStrings(attributes) == XPSErrorCode::kOk;
  };
  EXPECT_TRUE(passes("1;2", "ab"));
  EXPECT_TRUE(passes("1;2;3", {}));
  EXPECT_TRUE(passes("1;2;3", ""));
  EXPECT_TRUE(passes("1;2;3", "{}"));
  // Three indices over one character pass here because the cluster maps that character to three
  // glyphs; without a cluster, three over "ab" are refused.
  EXPECT_TRUE(passes("(1:3)1;2;3", "a"));
  EXPECT_FALSE(passes("1;2;3", "ab"));
  EXPECT_FALSE(passes("", "{}"));
  EXPECT_FALSE(passes({}, {}));
  EXPECT_FALSE(passes({}, "a", /*sideways=*/true));
}

}  // namespace
}  // namespace inkcount
