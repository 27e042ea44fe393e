#include "xpsrip/freetype2/socket.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "xpsrip/base/checked.h"
#include "xpsrip/base/status.h"
#include "xpsrip/freetype2/embolden.h"
#include "xpsrip/freetype2/glyph_image.h"
#include "xpsrip/freetype2/system.h"

namespace inkcount {
namespace {

constexpr FT_Int32 kLoadFlags =
    FT_LOAD_TARGET_MONO | FT_LOAD_LINEAR_DESIGN | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_NO_BITMAP;

constexpr double kPointsPerInch = 72;
constexpr double k16Dot16One = 65536;

// FreeType keeps sizes in 16 bits. A larger glyph is loaded at this size and enlarged by the transform.
constexpr double kMaxPixelsPerEm = 16384;

// Symbol fonts keep their glyphs in the private use area.
constexpr char32_t kSymbolBase = 0xF000;

// A simulated bold glyph is wider by 2% of the em.
constexpr float kBoldAdvanceInEms = 656.0f / 32768;

struct CharmapId {
  FT_UShort platform;
  std::optional<FT_UShort> encoding;  // Any, when absent.
};
constexpr CharmapId kCharmapPreference[] = {
    {TT_PLATFORM_MICROSOFT, TT_MS_ID_UCS_4},     {TT_PLATFORM_MICROSOFT, TT_MS_ID_UNICODE_CS},
    {TT_PLATFORM_MICROSOFT, TT_MS_ID_WANSUNG},   {TT_PLATFORM_MICROSOFT, TT_MS_ID_BIG_5},
    {TT_PLATFORM_MICROSOFT, TT_MS_ID_PRC},       {TT_PLATFORM_MICROSOFT, TT_MS_ID_SJIS},
    {TT_PLATFORM_MICROSOFT, TT_MS_ID_SYMBOL_CS}, {TT_PLATFORM_APPLE_UNICODE, std::nullopt},
    {TT_PLATFORM_MACINTOSH, TT_MAC_ID_ROMAN},
};

// Only plain SFNT files get as far as FreeType, which would also unpack compressed ones.
bool HasSfntSignature(Bytes bytes) {
  using namespace std::string_view_literals;
  const std::string_view tag = AsText(bytes).substr(0, 4);
  return tag == "\0\1\0\0"sv || tag == "\0\2\0\0"sv || tag == "true" || tag == "OTTO" || tag == "ttcf";
}

// Null when the face has none of the maps that we can use.
FT_CharMap FT2XPSSelectCharmap(FT_Face face) {
  for (const CharmapId& wanted : kCharmapPreference) {
    for (FT_CharMap map : std::span(face->charmaps, ToSize(face->num_charmaps))) {
      const bool matches =
          map->platform_id == wanted.platform && map->encoding_id == wanted.encoding.value_or(map->encoding_id);
      if (matches && FT_Set_Charmap(face, map) == FT_Err_Ok) return map;
    }
  }
  return nullptr;
}

// In 26.6 points and dots per inch.
struct FaceScale {
  FT_Long width, height;
  FT_UInt dpiX, dpiY;

  friend bool operator==(const FaceScale&, const FaceScale&) = default;
};

// What FreeType hints at: whole pixels per em, and the resolution, which the hints may ask for.
struct PixelsPerEm {
  FT_UShort x, y;
  FT_UInt dpiX, dpiY;

  friend bool operator==(const PixelsPerEm&, const PixelsPerEm&) = default;
};

FT_Size_RequestRec RequestOf(const FaceScale& scale) {
  return {FT_SIZE_REQUEST_TYPE_NOMINAL, scale.width, scale.height, scale.dpiX, scale.dpiY};
}

// A TrueType font with programs of its own is hinted by them. Fonts without are hinted by FreeType's own hinter, and
// CFF fonts by another.
bool HasOwnPrograms(FT_Face face) {
  const char* format = FT_Get_Font_Format(face);
  if (!format || std::string_view(format) != "TrueType") return false;
  const auto hasTable = [face](FT_ULong tag) {
    FT_ULong length = 0;
    return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == FT_Err_Ok && length > 0;
  };
  return hasTable(TTAG_fpgm) || hasTable(TTAG_prep);
}

// A font hinted by its own programs that asks for whole pixels per em is scaled by FreeType to the pixels per em that
// it rounds the size to, and so hints and scales its glyphs alike at every size that rounds alike. The other hinters
// scale exactly.
bool AsksForWholePixels(FT_Face face) {
  constexpr FT_UShort kWholePixelsPerEm = 1 << 3;  // Of the flags in the head table.
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  return head && (head->Flags & kWholePixelsPerEm);
}

// What FreeType is set to for a setting, and so all that decides the glyphs' images but for emboldening and layout.
struct Rendition {
  FaceScale scale;
  FT_Matrix transform;  // 16.16
  bool tooSmallToShow;  // The size rounds to 0 pixels per em.
};

// The glyph is hinted at the smaller of its two scales; the transform does the rest and turns y upwards.
Rendition RenditionOf(const FRSFontSetting& setting) {
  const PDIMatrixD m = setting.renderMatrix().As<double>();
  const double dpiX = std::max(std::trunc(setting.resolution.x), 1.0f);
  const double dpiY = std::max(std::trunc(setting.resolution.y), 1.0f);
  const double scaleX = std::min(Length(PDIPointD{m.a, m.b}), kMaxPixelsPerEm);
  const double scaleY = std::min(Length(PDIPointD{m.c, m.d}), kMaxPixelsPerEm);
  const double sizeX = std::min(scaleX, dpiX * scaleY / dpiY);
  const double sizeY = std::min(scaleY, dpiY * scaleX / dpiX);

  const FaceScale scale = {SaturateCast<int32_t>(sizeX * kFT2XPSPixel * kPointsPerInch / dpiX),
                           SaturateCast<int32_t>(sizeY * kFT2XPSPixel * kPointsPerInch / dpiY),
                           SaturateCast<FT_UInt>(dpiX), SaturateCast<FT_UInt>(dpiY)};
  const double leastPixelsPerEm =
      std::min(static_cast<double>(scale.width) * dpiX, static_cast<double>(scale.height) * dpiY) /
      (kFT2XPSPixel * kPointsPerInch);
  if (leastPixelsPerEm < 0.5) return {scale, {}, true};
  const auto fixed = [](double value) -> FT_Fixed { return SaturateCast<int32_t>(value * k16Dot16One); };
  return {scale, {fixed(m.a / sizeX), fixed(m.c / sizeY), fixed(-m.b / sizeX), fixed(-m.d / sizeY)}, false};
}

// The face is opened when it is first needed, and again after memory has run out while it was in use.
class FT2XPSFont final : public FRSFont {
 public:
  FT2XPSFont(const FRSFontData& data, FT2XPSFont*& current) : data_(data), current_(current) {}
  ~FT2XPSFont() override { Close(); }

  FT_Face face() const { return face_; }

  // A font's own programs run for each size before its first glyph is hinted there, and can take as long as fifty
  // glyphs; so until then an upright glyph without an outline, which comes out alike either way, is not hinted. A size
  // that shows nothing but spaces, as a run of them in a font of their own, then runs no program at all. Hints move the
  // bearings of a sideways glyph, which place it, and FreeType's own hinter is left as it is.
  FT_Int32 HintingFor(FT_UInt index, bool sideways) const {
    const bool programsPending = hasOwnPrograms_ && !sizes_.front().hinted;
    return programsPending && !sideways && FT2XPSGlyphHasNoOutline(face_, index) ? FT_LOAD_NO_HINTING : 0;
  }
  void NoteLoaded(FT_Int32 hinting) { sizes_.front().hinted |= hinting == 0; }

  FRSStatus Open(FT_Library library) {
    if (face_) return FRSStatus::kOk;
    // The upper half of FreeType's face index would choose an instance of a variable font.
    if (!HasSfntSignature(Signature()) || data_.faceIndex > UINT16_MAX) return FRSStatus::kFailed;
    FT_Open_Args source{};
    source.flags = FT_OPEN_DRIVER;
    if (data_.source) {
      source.flags |= FT_OPEN_STREAM;
      stream_ = {};
      stream_.size = SaturateCast<unsigned long>(data_.source->size());
      stream_.descriptor.pointer = data_.source;
      stream_.read = ReadSource;
      source.stream = &stream_;
    } else {
      source.flags |= FT_OPEN_MEMORY;
      source.memory_base = data_.bytes.data();
      source.memory_size = SaturateCast<FT_Long>(data_.bytes.size());
    }
    FT_Error error = FT_Err_Unknown_File_Format;
    for (const char* driver : {"truetype", "cff"}) {
      source.driver = FT_Get_Module(library, driver);
      if (source.driver) error = FT_Open_Face(library, &source, data_.faceIndex, &face_);
      if (error == FT_Err_Ok || error == FT_Err_Out_Of_Memory) break;
    }
    RETURN_IF_FAILED(FT2XPSStatus(error));
    charmap_ = FT2XPSSelectCharmap(face_);
    hasOwnPrograms_ = HasOwnPrograms(face_);
    hintsWholePixels_ = hasOwnPrograms_ && AsksForWholePixels(face_);
    sizes_ = {};
    sizes_.back().object = face_->size;
    probe_ = nullptr;
    return FRSStatus::kOk;
  }

  void Close() {
    if (current_ == this) current_ = nullptr;
    if (face_) FT_Done_Face(std::exchange(face_, nullptr));
  }

  // The pixels per em that the face is hinted and scaled at for any scale that rounds like this one, or nothing when it
  // hints each scale as it is. It asks FreeType on a size object of its own, which never loads a glyph and so never
  // runs the font's programs.
  FRSStatus HintedPixelsPerEm(const FaceScale& scale, std::optional<PixelsPerEm>& pixels) {
    pixels.reset();
    if (!hintsWholePixels_) return FRSStatus::kOk;
    const FT_Size active = face_->size;
    if (!probe_) RETURN_IF_FAILED(FT2XPSStatus(FT_New_Size(face_, &probe_)));
    RETURN_IF_FAILED(FT2XPSStatus(FT_Activate_Size(probe_)));
    FT_Size_RequestRec request = RequestOf(scale);
    const FT_Error error = FT_Request_Size(face_, &request);
    RETURN_IF_FAILED(FT2XPSStatus(FT_Activate_Size(active)));
    RETURN_IF_FAILED(FT2XPSStatus(error));
    pixels = PixelsPerEm{probe_->metrics.x_ppem, probe_->metrics.y_ppem, scale.dpiX, scale.dpiY};
    return FRSStatus::kOk;
  }

  // A hinted font runs a program for every new scale, which can take as long as fifty glyphs. Text keeps coming back to
  // a few scales, so each of the latest has a size object of its own; and unless `exact`, a scale that is hinted like
  // one of them takes that one's. Emboldening and the placing of sideways glyphs read the size's own scale.
  FRSStatus SelectScale(const FaceScale& scale, bool exact) {
    auto chosen = std::find_if(sizes_.begin(), sizes_.end(), [&](const Size& s) { return s.scale == scale; });
    std::optional<PixelsPerEm> pixels;
    if (chosen == sizes_.end() && !exact) {
      // A scale that FreeType refuses is asked for as it is, and fails there.
      if (Failed(HintedPixelsPerEm(scale, pixels))) pixels.reset();
      const auto hintedAlike = [&](const Size& s) { return pixels && s.pixels == pixels; };
      chosen = std::find_if(sizes_.begin(), sizes_.end(), hintedAlike);
    }
    if (chosen == sizes_.end()) --chosen;
    std::rotate(sizes_.begin(), chosen, chosen + 1);
    Size& size = sizes_.front();
    if (!size.object) RETURN_IF_FAILED(FT2XPSStatus(FT_New_Size(face_, &size.object)));
    RETURN_IF_FAILED(FT2XPSStatus(FT_Activate_Size(size.object)));
    if (size.scale == scale || (pixels && size.pixels == pixels)) return FRSStatus::kOk;

    size.scale.reset();
    size.pixels.reset();
    size.hinted = false;
    FT_Size_RequestRec request = RequestOf(scale);
    RETURN_IF_FAILED(FT2XPSStatus(FT_Request_Size(face_, &request)));
    size.scale = scale;
    if (hintsWholePixels_) {
      size.pixels = PixelsPerEm{size.object->metrics.x_ppem, size.object->metrics.y_ppem, scale.dpiX, scale.dpiY};
    }
    return FRSStatus::kOk;
  }

  // Nothing for a character when the face has no usable character map. What the face lacks is glyph 0.
  std::optional<FT_UInt> GlyphIndex(FRSGlyphCode code) const {
    if (!code.isCharacter()) return code.index() < face_->num_glyphs ? code.index() : 0;
    if (!charmap_) return std::nullopt;
    const FT_UInt index = FT_Get_Char_Index(face_, code.character());
    const bool isSymbol = charmap_->platform_id == TT_PLATFORM_MICROSOFT && charmap_->encoding_id == TT_MS_ID_SYMBOL_CS;
    return index == 0 && isSymbol ? FT_Get_Char_Index(face_, code.character() + kSymbolBase) : index;
  }

 private:
  struct Size {
    FT_Size object = nullptr;  // The face owns it.
    std::optional<FaceScale> scale;
    std::optional<PixelsPerEm> pixels;  // For a face that hints whole pixels per em.
    bool hinted = false;                // A glyph has been hinted at this scale, so the programs have run.
  };

  Bytes Signature() {
    if (!data_.source) return data_.bytes;
    if (!data_.source->Read(0, signature_)) return {};
    return signature_;
  }

  // A count of 0 asks for a seek alone, and is answered with 0 for success.
  static unsigned long ReadSource(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    auto& source = *static_cast<FRSFontSource*>(stream->descriptor.pointer);
    if (count == 0) return offset <= stream->size ? 0 : 1;
    if (offset > stream->size) return 0;
    count = std::min(count, stream->size - offset);
    return source.Read(offset, {buffer, count}) ? count : 0;
  }

  FRSFontData data_;
  FT_StreamRec stream_{};  // The face reads a source through it.
  std::array<uint8_t, 4> signature_{};
  FT2XPSFont*& current_;  // The socket's.
  FT_Face face_ = nullptr;
  FT_CharMap charmap_ = nullptr;
  bool hasOwnPrograms_ = false;
  bool hintsWholePixels_ = false;
  std::array<Size, 12> sizes_;  // The latest first.
  FT_Size probe_ = nullptr;     // The face owns it.
};

class FT2XPSSocket final : public FRSSocket {
 public:
  explicit FT2XPSSocket(PMPool& pool) : pool_(pool), memory_(pool) {}
  ~FT2XPSSocket() override { FT_Done_Library(library_); }

  FRSStatus Init() override {
    const uint64_t failures = pool_.failures();
    RETURN_IF_FAILED(FT2XPSStatus(FT_New_Library(memory_.record(), &library_)));
    FT_Add_Default_Modules(library_);
    if (pool_.failures() != failures) return FRSStatus::kOutOfMemory;
    // The later interpreters hint for subpixel screens, and ignore what a font asks for along x.
    const FT_UInt version = TT_INTERPRETER_VERSION_35;
    return FT2XPSStatus(FT_Property_Set(library_, "truetype", "interpreter-version", &version));
  }

  FRSStatus SetDLFont(const FRSFontData&, std::string_view, FRSFontType type) override {
    return type == FRSFontType::kOpenType ? FRSStatus::kOk : FRSStatus::kFailed;
  }

  FRSStatus OpenFont(const FRSFontData& data, PoolPtr<FRSFont>& font) override {
    font = MakePooled<FT2XPSFont>(pool_, data, current_);
    return font ? FRSStatus::kOk : FRSStatus::kOutOfMemory;
  }

  FRSStatus SetFont(FRSFont& opened, const FRSFontSetting& setting) override {
    auto& font = static_cast<FT2XPSFont&>(opened);
    current_ = nullptr;
    setting_ = setting;
    return WatchingMemory(font, [&] {
      RETURN_IF_FAILED(font.Open(library_));
      RETURN_IF_FAILED(SetSizeAndTransform(font));
      current_ = &font;
      return FRSStatus::kOk;
    });
  }

  // A sideways glyph's origin moves with the matrix itself, so its rendering is its setting's own. Glyphs too small to
  // show have no advance. Upright glyphs that are not emboldened come out alike at the sizes that the face hints alike.
  FRSStatus RenditionKey(FRSFont& opened, const FRSFontSetting& setting, FRSRenditionKey& key) override {
    const Rendition rendition = RenditionOf(setting);
    const FaceScale& scale = rendition.scale;
    const FT_Matrix& m = rendition.transform;
    const int64_t dpi = int64_t{scale.dpiX} << 32 | scale.dpiY;
    key = {{scale.width, scale.height, dpi, m.xx, m.xy, m.yx, m.yy, setting.bold},
           !setting.sideways && !rendition.tooSmallToShow};
    if (!key.shareable || setting.bold) return FRSStatus::kOk;

    auto& font = static_cast<FT2XPSFont&>(opened);
    std::optional<PixelsPerEm> pixels;
    const FRSStatus status = WatchingMemory(font, [&] {
      RETURN_IF_FAILED(font.Open(library_));
      return font.HintedPixelsPerEm(scale, pixels);
    });
    // A font or a scale that FreeType refuses fails when it is set.
    if (status == FRSStatus::kOutOfMemory) return status;
    // Apart from the scales by the last value, which no emboldened glyph has.
    if (!Failed(status) && pixels) key.values = {pixels->x, pixels->y, dpi, m.xx, m.xy, m.yx, m.yy, -1};
    return FRSStatus::kOk;
  }

  FRSStatus RenderGlyph(FRSGlyphCode code, FRSGlyph& glyph) override {
    if (!current_) return FRSStatus::kFailed;
    return WatchingMemory(*current_, [&] { return Render(code, glyph); });
  }

 private:
  // After a refusal the face holds memory that was only lent, or else FreeType has gone on without a table or without
  // hints and would render other pixels for the rest of the job. Either way it is closed, and the call fails.
  template <typename Work>
  FRSStatus WatchingMemory(FT2XPSFont& font, Work work) {
    const uint64_t failures = pool_.failures();
    const FRSStatus status = work();
    if (pool_.failures() == failures) return status;
    font.Close();
    return FRSStatus::kOutOfMemory;
  }

  FRSStatus SetSizeAndTransform(FT2XPSFont& font) {
    Rendition rendition = RenditionOf(setting_);
    tooSmallToShow_ = rendition.tooSmallToShow;
    if (tooSmallToShow_) return FRSStatus::kOk;
    RETURN_IF_FAILED(font.SelectScale(rendition.scale, setting_.bold || setting_.sideways));
    FT_Set_Transform(font.face(), &rendition.transform, nullptr);
    return FRSStatus::kOk;
  }

  FRSStatus Render(FRSGlyphCode code, FRSGlyph& glyph) {
    const std::optional<FT_UInt> index = current_->GlyphIndex(code);
    if (!index) return FRSStatus::kFailed;
    glyph = FRSGlyph(pool_);
    if (tooSmallToShow_) return FRSStatus::kOk;

    const FT_Face face = current_->face();
    const FT_Int32 layout = setting_.sideways ? FT_LOAD_VERTICAL_LAYOUT : 0;
    const FT_Int32 hinting = current_->HintingFor(*index, setting_.sideways);
    RETURN_IF_FAILED(FT2XPSStatus(FT_Load_Glyph(face, *index, kLoadFlags | layout | hinting)));
    current_->NoteLoaded(hinting);
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->units_per_EM == 0) return FRSStatus::kFailed;
    if (setting_.bold) FT2XPSGlyphSlotEmbolden(face->glyph);
    RETURN_IF_FAILED(FT2XPSGlyphImage(pool_, face->glyph, glyph));
    Place(face, glyph);
    return FRSStatus::kOk;
  }

  // Sets the advance, from the unhinted metrics, and moves the origin of a sideways glyph to the middle of its top.
  void Place(FT_Face face, FRSGlyph& glyph) const {
    const FT_GlyphSlot slot = face->glyph;
    const auto em = static_cast<float>(face->units_per_EM);
    const auto toDevice = [&](PDIPoint fontUnits) { return FRSDesignToDevice(setting_.renderMatrix(), fontUnits, em); };
    const float boldExtra = setting_.bold ? em * kBoldAdvanceInEms : 0;
    const auto width = static_cast<float>(slot->linearHoriAdvance);
    glyph.unitsPerEm = em;
    glyph.designAdvance = setting_.sideways ? PDIPoint{0, -static_cast<float>(slot->linearVertAdvance) - boldExtra}
                                            : PDIPoint{width + boldExtra, 0};
    glyph.advance = toDevice(glyph.designAdvance);
    if (!setting_.sideways) return;

    PDIPoint origin = {width / 2, static_cast<float>(face->ascender)};
    if (glyph.isOutline()) {
      origin.y -= boldExtra;
    } else if (FT_HAS_VERTICAL(face)) {
      const FT_Pos top = slot->metrics.vertBearingY + slot->metrics.horiBearingY;
      origin.y = static_cast<float>(FT_DivFix(top, face->size->metrics.y_scale));
    }
    const PDIPoint shift = toDevice(origin);
    glyph.xOffset = SaturateCast<int32_t>(glyph.xOffset - std::trunc(double{shift.x}));
    glyph.yOffset = SaturateCast<int32_t>(glyph.yOffset - std::trunc(double{shift.y}));
  }

  PMPool& pool_;
  FT2XPSMemory memory_;
  FT_Library library_ = nullptr;
  FT2XPSFont* current_ = nullptr;
  FRSFontSetting setting_;
  bool tooSmallToShow_ = false;  // The size rounds to 0 pixels per em.
};

}  // namespace

PoolPtr<FRSSocket> FT2XPSSocketCreate(PMPool& pool) { return MakePooled<FT2XPSSocket>(pool, pool); }

}  // namespace inkcount
