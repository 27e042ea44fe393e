// Fonts for tests: tiny ones made of rectangles, whose pixels can be worked out by hand, and real ones from Debian.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inkcount {

inline constexpr char kTrueTypeFontPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr char kCffFontPath[] = "/usr/share/fonts/opentype/freefont/FreeSans.otf";
std::string ReadFontFile(const char* path);

inline constexpr char kFontContentType[] = "application/vnd.ms-opentype";
inline constexpr char kObfuscatedFontContentType[] = "application/vnd.ms-package.obfuscated-opentype";

// A TrueType font of 1000 units per em, with an ascender of 800 and a descender of 200, that is never hinted.
struct TestFont {
  // From (x0, y0) up, then right: clockwise when x0 < x1 and y0 < y1.
  struct Rectangle {
    int x0, y0, x1, y1;
  };
  struct Glyph {
    int advance;
    std::vector<Rectangle> contours;
  };

  std::vector<Glyph> glyphs = {
      {200, {{0, 0, 100, 100}}},  // The missing-character glyph.
      {600, {{0, 0, 500, 500}}},  // A
      {300, {{0, 0, 200, 800}}},  // B
      {400, {}},                  // The blank.
  };
  std::map<char32_t, uint16_t> characters = {{'A', 1}, {'B', 2}, {' ', 3}, {0x1F600, 1}};
  uint16_t platform = 3;
  uint16_t encoding = 10;
  std::string family = "Test";
  // The same for every glyph. The bearing is the distance from the sideways origin down to the glyph's box.
  struct VerticalMetrics {
    int advance, topBearing;
  };
  std::optional<VerticalMetrics> vertical;

  std::string Build() const;
};

std::string MakeFontCollection(const std::vector<TestFont>& fonts);

// The font as it is stored in a part named kObfuscatedFontName.
inline constexpr char kObfuscatedFontName[] = "/00112233-4455-6677-8899-AABBCCddeeff.odttf";
std::string ObfuscateFont(std::string font);

}  // namespace inkcount
