/*
 * Finds installed outline fonts for a requested font and gives glyph indices, widths and outlines
 * from them. Select reduces the request to a few properties, has Match ask Fontconfig for a ranked
 * list of files, and takes the first that Open can load through FreeType. Find then looks a
 * character up in that face and falls back on the rest of the list. It works on what Select left
 * in best_, candidates_ and repertoire_, so it may be called only after Select has returned a
 * face. Matches and faces are kept for reuse, and the costly steps are charged to the budget.
 */
#include "platform/gdi/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>

#include <mutex>
#include <string_view>
#include FT_ADVANCES_H
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace inkcount::gdi {
namespace {

constexpr int64_t kMatchSteps = 1'000'000;
constexpr int64_t kOpenSteps = 200'000;
constexpr int64_t kLookUpSteps = 100;
constexpr int64_t kOutlineSteps = 1000;

// Symbol fonts keep the 256 characters of their own at this place.
constexpr char32_t kSymbolPage = 0xF000;

// Makes a stateless deleter type out of a C function: the constant converts to the function
// pointer, which unique_ptr then calls.
template <auto Destroy>
using Destroyer = std::integral_constant<decltype(Destroy), Destroy>;

// A configuration of our own, so that a host that uses Fontconfig too is not disturbed.
struct InstalledFonts {
  // Match holds one instance for the whole process, so font libraries on different threads take
  // turns here.
  std::mutex mutex;
  std::unique_ptr<FcConfig, Destroyer<FcConfigDestroy>> config{FcInitLoadConfigAndFonts()};
};

const FcChar8* AsFcText(const std::string& text) { return reinterpret_cast<const FcChar8*>(text.c_str()); }

// In UTF-8 and lower case. A leading @ only asks for the vertical form.
std::string FamilyOf(const Font& font) {
  std::string family;
  for (const char16_t unit : font.faceName) {
    if (unit == 0) break;
    if (unit == '@' && family.empty()) continue;
    FcChar8 bytes[FC_UTF8_MAX_LEN];
    family.append(bytes, bytes + FcUcs4ToUtf8(unit >= 'A' && unit <= 'Z' ? unit - 'A' + 'a' : unit, bytes));
  }
  return family;
}

// Fontconfig's own last resort is much wider and darker than the fonts of office documents.
const char* SubstituteFor(const Font& font, std::string_view family) {
  constexpr int kFixedPitch = 1, kRomanFamily = 1, kModernFamily = 3;
  const auto named = [&](std::initializer_list<std::string_view> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](auto part) { return family.find(part) != family.npos; });
  };
  const int pitch = font.pitchAndFamily & 3, kind = font.pitchAndFamily >> 4;
  // Pitch sits in the low two bits and family in the high four: 0x12 has pitch 2 and kind 1, hence
  // serif. Fixed pitch is tested first and wins over a roman family; the modern family counts only
  // while the pitch is left open.
  if (pitch == kFixedPitch || (pitch == 0 && kind == kModernFamily) || named({"courier", "consol"})) {
    return "Liberation Mono";
  }
  const bool serif = kind == kRomanFamily || named({"times", "roman", "cambria", "georgia", "garamond", "antiqua"});
  return serif ? "Liberation Serif" : "Liberation Sans";
}

// The character at a place of the font named Symbol, as far as it matters to the ink.
char32_t FromGreekSymbols(char32_t code) {
  constexpr std::u16string_view kCapitals = u"ΑΒΧΔΕΦΓΗΙϑΚΛΜΝΟΠΘΡΣΤΥςΩΞΨΖ", kSmall = u"αβχδεφγηιϕκλμνοπθρστυϖωξψζ";
  constexpr std::u16string_view kSigns = u"≤⁄∞ƒ♣♦♥♠↔←↑→↓°±″≥×∝∂•÷≠≡≈…";
  constexpr char32_t kFirstSign = 0xA3;
  // The subtraction is unsigned: a code below 'A' wraps to a huge number, so one comparison checks
  // both ends. 'C' is place 2, the Χ.
  if (code - 'A' < kCapitals.size()) return kCapitals[code - 'A'];
  if (code - 'a' < kSmall.size()) return kSmall[code - 'a'];
  if (code - kFirstSign < kSigns.size()) return kSigns[code - kFirstSign];
  return code < 0x80 ? code : U'|';  // Most of the rest are pieces of tall brackets.
}

// Passes FreeType's outline callbacks on to a Path, with the points mapped. The data pointer is
// the walk itself, and returning 0 lets the decomposition go on.
struct OutlineWalk {
  Matrix matrix;
  Path& path;
  Point last = {};

  Point Map(const FT_Vector* v) const { return matrix.Map({double(v->x), double(v->y)}); }

  static int Move(const FT_Vector* to, void* data) {
    auto& walk = *static_cast<OutlineWalk*>(data);
    // FreeType reports where a contour begins but not where it ends, so Move closes the one before
    // and AddOutline the last.
    walk.path.Close();
    return Line(to, data);
  }
  static int Line(const FT_Vector* to, void* data) {
    auto& walk = *static_cast<OutlineWalk*>(data);
    walk.path.LineTo(walk.last = walk.Map(to));
    return 0;
  }
  static int Conic(const FT_Vector* control, const FT_Vector* to, void* data) {
    auto& walk = *static_cast<OutlineWalk*>(data);
    const Point start = std::exchange(walk.last, walk.Map(to)), pull = walk.Map(control) * 2;
    // The quadratic curve as a cubic: each control point lies two thirds of the way to the single
    // one. Start 0, control 3 and end 6 give 2 and 4.
    walk.path.CurveTo((start + pull) * (1.0 / 3), (walk.last + pull) * (1.0 / 3), walk.last);
    return 0;
  }
  static int Cubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* data) {
    auto& walk = *static_cast<OutlineWalk*>(data);
    walk.path.CurveTo(walk.Map(control1), walk.Map(control2), walk.last = walk.Map(to));
    return 0;
  }
};

}  // namespace

Face::Face(FT_Face face) : face_(face) {
  // FreeType selects a Unicode charmap by itself. A symbol font may have none, and without a
  // charmap GlyphOf would find nothing.
  if (!face->charmap) FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
  const double em = face->units_per_EM, thickness = face->underline_thickness / em;
  // In ems, with y growing downwards. The underline position is the middle of the stroke, so half
  // the thickness comes off: position -100 and thickness 50 in 1000 units put the top at 0.075.
  metrics_ = {
      face->ascender / em, -face->descender / em, 0.5, -face->underline_position / em - thickness / 2, -0.3, thickness};
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->usWinAscent > 0) {
    metrics_.ascent = os2->usWinAscent / em;
    metrics_.descent = os2->usWinDescent / em;
    metrics_.strikeOutTop = -os2->yStrikeoutPosition / em;
  }
  // The widths that metafiles give go by the letters of running text, not by the mean of all glyphs that fonts state.
  constexpr std::string_view kRunningText = "a line of the usual sort is made with these words ";
  double sum = 0;
  for (const char letter : kRunningText) sum += Advance(GlyphOf(letter));
  if (sum > 0) metrics_.averageWidth = sum / kRunningText.size();
}

Face::~Face() { FT_Done_Face(face_); }

bool Face::italic() const { return face_->style_flags & FT_STYLE_FLAG_ITALIC; }

uint32_t Face::GlyphOf(char32_t character) const { return FT_Get_Char_Index(face_, character); }

double Face::Advance(uint32_t glyph) const {
  FT_Fixed advance = 0;
  // An index past the font's last glyph becomes glyph 0, the missing character. On failure the
  // advance stays 0.
  FT_Get_Advance(face_, glyph < face_->num_glyphs ? glyph : 0, FT_LOAD_NO_SCALE, &advance);
  return double(advance) / face_->units_per_EM;
}

void Face::AddOutline(uint32_t glyph, const Matrix& matrix, Path& path) const {
  static constexpr FT_Outline_Funcs kWalk = {OutlineWalk::Move, OutlineWalk::Line, OutlineWalk::Conic,
                                             OutlineWalk::Cubic};
  if (!path.budget().Spend(kOutlineSteps)) return;
  const FT_Error error = FT_Load_Glyph(face_, glyph < face_->num_glyphs ? glyph : 0, FT_LOAD_NO_SCALE);
  // A lack of memory must not pass for an empty glyph, so it is made to show in the budget.
  if (error == FT_Err_Out_Of_Memory) path.budget().Exhaust();
  if (error || face_->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;
  const double unit = 1.0 / face_->units_per_EM;
  // Font units become ems, and y is turned over because fonts count upwards.
  OutlineWalk walk = {Matrix::Scaling(unit, -unit).Then(matrix), path};
  // Move closes the figure that is open, which must not be one the caller had begun.
  path.EndFigure();
  FT_Outline_Decompose(&face_->glyph->outline, &kWalk, &walk);
  path.Close();
}

FontLibrary::~FontLibrary() {
  // FT_Done_FreeType also frees the faces that are still open, so they have to be given back
  // before it.
  faces_.clear();
  if (library_) FT_Done_FreeType(library_);
}

std::vector<FontLibrary::FaceFile> FontLibrary::Match(const Request& request) {
  static InstalledFonts installed;
  const std::lock_guard lock(installed.mutex);
  const std::unique_ptr<FcPattern, Destroyer<FcPatternDestroy>> pattern(FcPatternCreate());
  if (!installed.config || !pattern) return {};
  if (!request.family.empty()) FcPatternAddString(pattern.get(), FC_FAMILY, AsFcText(request.family));
  // Added after the wanted family, so that it ranks behind it.
  FcPatternAddString(pattern.get(), FC_FAMILY, AsFcText(request.substitute));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(request.weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddString(pattern.get(), FC_LANG, AsFcText("en"));  // Or the host's locale would sway the counts.
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  // FcFontSort expects both substitutions to have been made, the configuration's before the
  // defaults.
  FcConfigSubstitute(installed.config.get(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());

  FcResult result;
  const std::unique_ptr<FcFontSet, Destroyer<FcFontSetDestroy>> sorted(
      FcFontSort(installed.config.get(), pattern.get(), FcTrue, nullptr, &result));
  std::vector<FaceFile> files;
  for (int i = 0; sorted && i < sorted->nfont; ++i) {
    FcChar8* name = nullptr;
    int index = 0;
    FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
    if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &name) == FcResultMatch) {
      // Copied here because the name belongs to the pattern, which is freed with the sorted set.
      files.emplace_back(reinterpret_cast<const char*>(name), index);
    }
  }
  return files;
}

const Face* FontLibrary::Open(const FaceFile& file) {
  // The empty entry goes in before anything can fail, so a file that does not open is tried once
  // and answers null from then on.
  const auto [entry, isNew] = faces_.try_emplace(file);
  if (!isNew || !budget_.Spend(kOpenSteps) || (!library_ && FT_Init_FreeType(&library_))) return entry->second.get();
  FT_Face face = nullptr;
  if (FT_New_Face(library_, file.first.c_str(), file.second, &face)) return nullptr;
  if (FT_IS_SCALABLE(face) && face->units_per_EM > 0) {
    entry->second = std::make_unique<Face>(face);
  } else {
    FT_Done_Face(face);
  }
  return entry->second.get();
}

const Face* FontLibrary::Select(const Font& font) {
  constexpr uint8_t kSymbolCharset = 2;
  constexpr int kRegular = 400, kBold = 700, kLightestBold = 551;
  const std::string family = FamilyOf(font);
  const bool pictures = font.charset == kSymbolCharset || family.find("dings") != family.npos;
  repertoire_ = family == "symbol" ? Repertoire::kGreekSymbols : pictures ? Repertoire::kPictures : Repertoire::kText;

  // Weights fall into two classes, so that fewer distinct requests reach Fontconfig: 500 becomes
  // 400, and 600 becomes 700.
  const bool bold = font.weight >= kLightestBold || family.ends_with(" black") || family.ends_with("bold");
  const auto [match, isNew] =
      matches_.try_emplace({family, SubstituteFor(font, family), bold ? kBold : kRegular, font.italic != 0});
  if (!budget_.Spend(isNew ? kMatchSteps : 5 * kLookUpSteps)) return nullptr;
  if (isNew) match->second = Match(match->first);
  candidates_ = &match->second;
  for (const FaceFile& file : *candidates_) {
    if ((best_ = Open(file))) return best_;
  }
  return nullptr;
}

Glyph FontLibrary::Find(char32_t character) {
  // Both 0x41 and 0xF041 name place 0x41 of such a font.
  if (repertoire_ != Repertoire::kText && (character & ~kSymbolPage) <= 0xFF) {
    const char32_t code = character & 0xFF;
    if (const uint32_t own = best_->GlyphOf(kSymbolPage | code)) return {best_, own};
    // The chosen face has nothing at that place, so Greek symbols turn into their Unicode
    // characters and pictures into a small square, to be looked up like text.
    character = code <= ' ' ? ' ' : repertoire_ == Repertoire::kGreekSymbols ? FromGreekSymbols(code) : U'▪';
  }
  if (character < ' ') character = ' ';
  if (const uint32_t index = best_->GlyphOf(character)) return {best_, index};
  for (const FaceFile& file : *candidates_) {
    // Once the budget refuses, the remaining files are passed over and the result is glyph 0 of
    // best_.
    const Face* face = budget_.Spend(kLookUpSteps) ? Open(file) : nullptr;
    if (const uint32_t index = face ? face->GlyphOf(character) : 0) return {face, index};
  }
  return {best_, 0};
}

}  // namespace inkcount::gdi
