// Finds an installed font for the one that a metafile names, and reads its glyphs.
//
// Glyphs are taken as unhinted outlines and filled like any other path. So no size or matrix from a file reaches the
// font engine, and no cache of glyph images grows with it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/budget.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/path.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace inkcount::gdi {

// In ems; positions are downwards from the baseline.
struct FaceMetrics {
  double ascent, descent, averageWidth;
  double underlineTop, strikeOutTop, lineThickness;
};

class Face {
 public:
  explicit Face(FT_FaceRec_* face);
  Face(const Face&) = delete;
  ~Face();

  const FaceMetrics& metrics() const { return metrics_; }
  bool italic() const;

  // 0 for a character that the face lacks.
  uint32_t GlyphOf(char32_t character) const;
  // Ems. An index beyond the face stands for the glyph of missing characters.
  double Advance(uint32_t glyph) const;
  // `matrix` maps ems, with y downwards.
  void AddOutline(uint32_t glyph, const Matrix& matrix, Path& path) const;

 private:
  FT_FaceRec_* face_;
  FaceMetrics metrics_;
};

struct Glyph {
  const Face* face;
  uint32_t index;
};

// The fonts of one playing. Only the list of installed fonts is shared between threads.
class FontLibrary {
 public:
  explicit FontLibrary(Budget& budget) : budget_(budget) {}
  FontLibrary(const FontLibrary&) = delete;
  ~FontLibrary();

  // Chooses the faces for the calls below and returns the best; null when no font is installed.
  const Face* Select(const Font& font);

  // From the best face that has the character.
  Glyph Find(char32_t character);

 private:
  using FaceFile = std::pair<std::string, int>;  // And the index within it.
  struct Request {
    std::string family;
    std::string substitute;
    int weight;
    bool italic;
    auto operator<=>(const Request&) const = default;
  };

  static std::vector<FaceFile> Match(const Request& request);
  const Face* Open(const FaceFile& file);

  Budget& budget_;
  FT_LibraryRec_* library_ = nullptr;
  std::map<Request, std::vector<FaceFile>> matches_;  // Best first.
  std::map<FaceFile, std::unique_ptr<Face>> faces_;   // Null for one that cannot be opened.
  const std::vector<FaceFile>* candidates_ = nullptr;
  const Face* best_ = nullptr;
  enum class Repertoire { kText, kGreekSymbols, kPictures } repertoire_ = Repertoire::kText;
};

}  // namespace inkcount::gdi
