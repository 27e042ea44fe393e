#include "tests/support/test_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>

namespace inkcount {
namespace {

std::string Words(std::initializer_list<int64_t> values) {
  std::string bytes;
  for (const int64_t value : values) bytes += {static_cast<char>(value >> 8), static_cast<char>(value)};
  return bytes;
}

std::string Long(int64_t value) { return Words({value >> 16, value}); }

template <typename Container>
int64_t Count(const Container& container) {
  return static_cast<int64_t>(container.size());
}

int LeftEdge(const TestFont::Glyph& glyph) {
  int left = glyph.contours.empty() ? 0 : INT16_MAX;
  for (const TestFont::Rectangle& r : glyph.contours) left = std::min({left, r.x0, r.x1});
  return left;
}

std::string GlyphData(const TestFont::Glyph& glyph) {
  if (glyph.contours.empty()) return "";
  std::string ends, xs, ys;
  int x = 0, y = 0, top = 0, points = 0;
  for (const TestFont::Rectangle& r : glyph.contours) {
    ends += Words({(points += 4) - 1});
    xs += Words({r.x0 - x, 0, r.x1 - r.x0, 0});
    ys += Words({r.y0 - y, r.y1 - r.y0, 0, r.y0 - r.y1});
    x = r.x1, y = r.y0;
    top = std::max({top, r.y0, r.y1});
  }
  const std::string onCurveFlags(points, '\1');
  return Words({Count(glyph.contours), LeftEdge(glyph), 0, 1000, top}) + ends + Words({0}) + onCurveFlags + xs + ys;
}

std::map<std::string, std::string> Tables(const TestFont& font) {
  std::map<std::string, std::string> tables;
  for (const TestFont::Glyph& glyph : font.glyphs) {
    tables["loca"] += Long(Count(tables["glyf"]));
    tables["glyf"] += GlyphData(glyph);
    tables["hmtx"] += Words({glyph.advance, LeftEdge(glyph)});
  }
  tables["loca"] += Long(Count(tables["glyf"]));
  tables["head"] = Words({1, 0, 1, 0, 0, 0, 0x5F0F, 0x3CF5, 0, 1000}) + std::string(16, '\0') +
                   Words({0, -200, 1000, 800, 0, 1, 2, 1, 0});
  tables["hhea"] = Words({1, 0, 800, -200, 0, 1000, 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0, Count(font.glyphs)});
  if (font.vertical) {
    tables["vhea"] = tables["hhea"];
    for (size_t i = 0; i < font.glyphs.size(); ++i) {
      tables["vmtx"] += Words({font.vertical->advance, font.vertical->topBearing});
    }
  }
  // Room for instructions, though there are none, keeps the automatic hinter away.
  tables["maxp"] = Words({1, 0, Count(font.glyphs), 64, 16, 0, 0, 1, 0, 0, 0, 0, 16, 16, 0, 0});
  tables["name"] = Words({0, 2, 30, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, Count(font.family), 0}) + font.family;

  std::string& cmap = tables["cmap"];
  cmap = Words({0, 1, font.platform, font.encoding}) + Long(12);
  cmap += Words({12, 0}) + Long(16 + 12 * Count(font.characters)) + Long(0) + Long(Count(font.characters));
  for (const auto& [character, index] : font.characters) cmap += Long(character) + Long(character) + Long(index);
  return tables;
}

// For a font that begins `start` bytes into its file.
std::string FontAt(const TestFont& font, int64_t start) {
  const std::map<std::string, std::string> tables = Tables(font);
  std::string directory = Words({1, 0, Count(tables), 0, 0, 0}), data;
  for (const auto& [tag, table] : tables) {
    directory += tag + Long(0) + Long(start + 12 + 16 * Count(tables) + Count(data)) + Long(Count(table));
    data += table + std::string(-table.size() % 4, '\0');
  }
  return directory + data;
}

}  // namespace

std::string ReadFontFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path << " is missing; scripts/packages.txt names its package";
  return {std::istreambuf_iterator<char>(file), {}};
}

std::string TestFont::Build() const { return FontAt(*this, 0); }

std::string MakeFontCollection(const std::vector<TestFont>& fonts) {
  std::string header = "ttcf" + Words({1, 0}) + Long(Count(fonts)), data;
  for (const TestFont& font : fonts) {
    const int64_t start = 12 + 4 * Count(fonts) + Count(data);
    header += Long(start);
    data += FontAt(font, start);
  }
  return header + data;
}

std::string ObfuscateFont(std::string font) {
  for (size_t i = 0; i < std::min<size_t>(32, font.size()); ++i) font[i] ^= static_cast<char>(0xFF - 0x11 * (i % 16));
  return font;
}

}  // namespace inkcount
